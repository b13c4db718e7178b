// The serial kit's open and close over the two kinds of line.
#include <unistd.h>

#include <memory>

#include "kit/line/carrier_watch.h"
#include "kit/line/fossil_port.h"
#include "kit/line/remote.h"
#include "kit/line/socket_port.h"
#include "kit/line/uart_port.h"

int OpenSerialPort(int port, int irq, long speed, int flow_control, bool fossil) {
  InstallCarrierSignals();
  InstallPort(nullptr);
  if (fossil) {
    // A BBS that starts its doors on the telnet connection itself.
    if (IsStreamSocket(STDIN_FILENO)) return OpenSocketLine(STDIN_FILENO, STDOUT_FILENO);
    int answer = FossilPort::Probe(STDIN_FILENO, STDOUT_FILENO);
    if (answer != kFossilSignature) return answer;
    auto line = std::make_unique<FossilPort>(STDIN_FILENO, STDOUT_FILENO);
    if (!line->Prepare(speed, flow_control)) return 0;
    InstallPort(std::move(line));
    return answer;
  }
  InstallPort(std::make_unique<UartPort>(port, irq, speed, flow_control));
  return irq;
}

int OpenInheritedLine(int fd) {
  if (IsStreamSocket(fd)) return OpenSocketLine(fd, fd);
  // A BBS that hands over a pty or a pipe by number: the line as with /FD.
  InstallCarrierSignals();
  InstallPort(nullptr);
  if (FossilPort::Probe(fd, fd) != kFossilSignature) return 0;
  auto line = std::make_unique<FossilPort>(fd, fd);
  if (!line->Prepare(0, kBothHandshakes)) return 0;
  InstallPort(std::move(line));
  return kFossilSignature;
}

void CloseSerialPort() { InstallPort(nullptr); }
