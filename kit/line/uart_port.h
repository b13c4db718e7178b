#pragma once
// COM n on the UART: a tty device of its own. Its path is the environment
// setting ZARK_COMn (n = 1..15), else /dev/ttyS(n-1). The line is set raw for
// the call and its settings are put back on close and on every way out.
// Carrier is DCD once the device has shown it; a device without modem lines
// (a pty) or without DCD wired carries until it hangs up. Closing keeps the
// device itself open until the next open or the program's end, so that a
// port refresh never drops DTR (and with it the call).
#include <string>

#include "kit/line/line_port.h"

// The device path of COM `port` (ZARK_COMn or /dev/ttyS(n-1)).
std::string UartDevicePath(int port);

// One reading of DCD: true when it means the carrier dropped. DCD that has
// never been up since the open is a line without DCD wired, not a lost
// carrier; `seen` remembers whether it has been up.
bool DcdMeansCarrierLost(bool dcd_up, bool* seen);

class UartPort : public LinePort {
 public:
  // Opens the device raw; raises a DoorError when it cannot be opened or is
  // not a terminal, or when the speed is not one a tty can take.
  UartPort(int port, int irq, long speed, int flow_control);
  ~UartPort() override;

  void Close() override;
  int Irq() const { return irq_; }
  const std::string& DevicePath() const { return path_; }

 protected:
  bool CarrierDropped() override;

 private:
  int fd_ = -1;
  int irq_ = 0;
  std::string path_;
  bool has_modem_lines_ = false;
  bool carrier_seen_ = false;
};
