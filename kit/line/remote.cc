#include "kit/line/remote.h"

namespace {
std::unique_ptr<SerialPort> installed;
}

SerialPort* Port() { return installed.get(); }

void InstallPort(std::unique_ptr<SerialPort> port) {
  if (installed) installed->Close();
  installed = std::move(port);
}

std::unique_ptr<SerialPort> TakePort() { return std::move(installed); }

void RemoteSend(std::string_view bytes) {
  if (installed) installed->SendString(bytes);
}
