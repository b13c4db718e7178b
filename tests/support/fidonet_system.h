#pragma once
// Systems carried by real FidoNet software on loopback: each a door
// directory for zarkpost plus a *.MSG tosser's (CrashMail) and a binkp
// mailer's (binkd) folders and configuration, linked to any number of
// neighbours, each mailer on its own port.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/exchanger_network.h"

// The program's full path, or "" when it is not installed.
std::string InstalledProgram(const std::string& name);

// A loopback port for a test's listener, none of `taken`: below the kernel's
// range for outgoing connections and held for this process by a lock file,
// so nothing else takes it before the listener binds it.
int FreeLoopbackPort(const std::vector<int>& taken = {});
bool ListeningOnLoopback(int port);

struct FidoSystem {
  TestNode door;  // zone 99, net 99, node `door.node`
  std::string root;
  int port = 0;
  // Seconds this system's clock is ahead: systems of one host, running one
  // after another within a second, would otherwise pack archives of the same
  // name, size and time, which binkd takes for a file it already has.
  int clockAhead = 0;
  std::string Prefs() const { return root + "/crashmail.prefs"; }
  std::string Binkd() const { return root + "/binkd.cfg"; }
  std::string Outbound() const { return root + "/outbound"; }
  std::string Address() const;  // "99:99/N"
};

// Creates the folders under `root` and the door directory `root`/door.
FidoSystem MakeFidoSystem(const std::string& root, int node, int port);

// Writes the system's crashmail.prefs and binkd.cfg as the README shows
// them: one NODE and one ROUTE line, and one binkd node line, per link.
void ConfigureFido(const FidoSystem& self, const std::vector<const FidoSystem*>& links);

// Runs argv with no input and its output appended to `log`: its exit
// status, -1 when it did not exit normally.
int RunLogged(const std::vector<std::string>& argv, const std::string& log);

// Runs zarkpost in the system's door directory, its clock `clockAhead`
// seconds ahead (through libfaketime, when installed), its output appended
// to `log`: its exit status.
int RunSystemZarkpost(const FidoSystem& system, const std::string& log);
// The same with NAME=value settings added to its environment (a preload in
// them goes before the clock's).
int RunSystemZarkpostWith(const FidoSystem& system, const std::string& log,
                          const std::vector<std::string>& environment);

// binkd answering calls for one system, stopped by its own process id
// (never the host's service).
class BinkdServer {
 public:
  BinkdServer(const std::string& binkd, const FidoSystem& system, const std::string& log);
  ~BinkdServer();
  BinkdServer(const BinkdServer&) = delete;
  BinkdServer& operator=(const BinkdServer&) = delete;
  // Whether it listens within a few seconds.
  bool WaitListening() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};
