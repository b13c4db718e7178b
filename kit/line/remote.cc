#include "kit/line/remote.h"

namespace {
std::unique_ptr<SerialPort> installed;
SendStallCheck stall_check = nullptr;
}

SerialPort* Port() { return installed.get(); }

void InstallPort(std::unique_ptr<SerialPort> port) {
  if (installed) installed->Close();
  installed = std::move(port);
}

void RemoteSend(std::string_view bytes) {
  if (installed) installed->SendString(bytes);
}

void FlushRemote() {
  if (installed) installed->Flush();
}

void SetSendStallCheck(SendStallCheck check) { stall_check = check; }

SendStallCheck CurrentSendStallCheck() { return stall_check; }
