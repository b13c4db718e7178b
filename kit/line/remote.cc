/*
 * Holds the one installed port for the kit and passes sends and flushes to it, doing nothing while
 * none is installed.
 */
#include "kit/line/remote.h"

#include <unistd.h>

CallersLine Line;

void ResetCallersLine() {
  // Port first: closing a UART port may leave its device in HeldDescriptor, which is released
  // below.
  InstallPort(nullptr);
  Line.StallCheck = nullptr;
  if (Line.HeldDescriptor >= 0) close(Line.HeldDescriptor);
  Line.HeldDescriptor = -1;
}

SerialPort* Port() { return Line.Installed.get(); }

void InstallPort(std::unique_ptr<SerialPort> port) {
  if (Line.Installed) Line.Installed->Close();
  Line.Installed = std::move(port);
}

std::unique_ptr<SerialPort> TakePort() { return std::move(Line.Installed); }

void RemoteSend(std::string_view bytes) {
  if (Line.Installed) Line.Installed->SendString(bytes);
}

void FlushRemote() {
  if (Line.Installed) Line.Installed->Flush();
}

void SetSendStallCheck(SendStallCheck check) { Line.StallCheck = check; }

SendStallCheck CurrentSendStallCheck() { return Line.StallCheck; }
