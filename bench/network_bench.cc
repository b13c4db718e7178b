// A network of sighting systems exchanging a burst of batches with their
// events synchronized (every system's event in the same second, as cron on
// NTP clocks runs them), until nothing moves any more. Prints per system the
// sightings present, doubled and missing, the rounds to quiet, and the
// archive bytes delivered against the minimum (each batch to each other
// system once).
//   network_bench fidonet N   real binkd and CrashMail on loopback
//   network_bench carrier N   the test carrier (no mailer)
// Optional: BATCHES=k batches per system (default 3 for fidonet, 2 for the
// carrier), ROUNDS=r the most rounds, WORKERS=w parallel runs (default 8),
// KILLS=p kill -9 of p % of the zarkpost runs at a random moment (the event
// goes on with SCAN and the call, as the README's does).
// ZARK_ZARKPOST=path runs another build of zarkpost (to compare).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "support/fidonet_system.h"
#include "support/zarkpost_process.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Runs jobs 0..n-1 on `workers` threads.
void Parallel(int n, int workers, const std::function<void(int)>& job) {
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < std::min(workers, n); ++w)
    pool.emplace_back([&] {
      for (int i = next++; i < n; i = next++) job(i);
    });
  for (auto& t : pool) t.join();
}

// A ring with chords for the new systems, and the last two systems old-style
// leaves hanging off the ring.
std::vector<std::vector<int>> Links(int n) {
  std::vector<std::vector<int>> peers(static_cast<std::size_t>(n));
  auto link = [&](int a, int b) {
    peers[static_cast<std::size_t>(a)].push_back(b);
    peers[static_cast<std::size_t>(b)].push_back(a);
  };
  const int ring = n - 2;
  for (int i = 0; i < ring; ++i) link(i, (i + 1) % ring);
  for (int i = 0; i < ring; i += 4) link(i, (i + ring / 3) % ring);  // chords
  link(ring / 4, ring);
  link((3 * ring) / 4, ring + 1);
  return peers;
}

int Diameter(const std::vector<std::vector<int>>& peers) {
  int diameter = 0;
  for (std::size_t s = 0; s < peers.size(); ++s) {
    std::vector<int> dist(peers.size(), -1);
    std::queue<int> q;
    dist[s] = 0;
    q.push(static_cast<int>(s));
    while (!q.empty()) {
      const int u = q.front();
      q.pop();
      for (int v : peers[static_cast<std::size_t>(u)])
        if (dist[static_cast<std::size_t>(v)] < 0) {
          dist[static_cast<std::size_t>(v)] = dist[static_cast<std::size_t>(u)] + 1;
          q.push(v);
        }
    }
    for (int d : dist) diameter = std::max(diameter, d);
  }
  return diameter;
}

bool IsArchive(const std::string& name) { return name.find(".UFO") != std::string::npos; }

// Archive bytes: every archive file seen in an inbound counts once; the
// minimum counts each batch's own first archive once per other system.
// A file as seen at one moment: inode numbers alone come round again once
// files are deleted.
std::string FileKey(const std::string& path, const struct stat& st) {
  return path + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_size) + "|" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

struct Bytes {
  std::set<std::string> seen;
  unsigned long long delivered = 0;
  void Inbound(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (!e.is_regular_file() || !IsArchive(e.path().filename().string())) continue;
      struct stat st;
      if (::stat(e.path().c_str(), &st) == 0 && seen.insert(FileKey(e.path().string(), st)).second)
        delivered += st.st_size;
    }
  }
};

struct Network {
  bool fidonet = false;
  int n = 0;
  std::vector<std::vector<int>> peers;
  std::vector<TestNode> doors;      // carrier
  std::vector<FidoSystem> systems;  // fidonet
  std::vector<std::unique_ptr<BinkdServer>> servers;
  std::string binkd, crashmail, timeout;
  ScratchDir root;
  bool Old(int i) const { return i >= n - 2; }
  TestNode& Door(int i) {
    return fidonet ? systems[static_cast<std::size_t>(i)].door : doors[static_cast<std::size_t>(i)];
  }
  std::string Log(int i) { return root.File("log" + std::to_string(i)); }
};

void Build(Network& net) {
  net.peers = Links(net.n);
  std::vector<int> ports;
  for (int i = 0; i < net.n; ++i) {
    if (net.fidonet) {
      ports.push_back(FreeLoopbackPort(ports));
      net.systems.push_back(
          MakeFidoSystem(net.root.File("s" + std::to_string(i)), i + 1, ports.back()));
    } else {
      net.doors.push_back(MakeTestNode(net.root.File("s" + std::to_string(i)), 1, 100 + i, i + 1));
    }
  }
  for (int i = 0; i < net.n; ++i) {
    std::vector<const TestNode*> doors;
    std::vector<const FidoSystem*> fido;
    for (int p : net.peers[static_cast<std::size_t>(i)]) {
      doors.push_back(&net.Door(p));
      if (net.fidonet) fido.push_back(&net.systems[static_cast<std::size_t>(p)]);
    }
    WriteNodeList(net.Door(i), doors);
    if (net.fidonet) ConfigureFido(net.systems[static_cast<std::size_t>(i)], fido);
  }
  if (net.fidonet)
    for (int i = 0; i < net.n; ++i) {
      net.servers.push_back(std::make_unique<BinkdServer>(
          net.binkd, net.systems[static_cast<std::size_t>(i)], net.Log(i)));
      if (!net.servers.back()->WaitListening()) {
        std::cerr << "binkd of system " << i + 1 << " does not listen" << std::endl;
        std::exit(1);
      }
    }
}

bool Quiet(Network& net, bool newOnly = false) {
  for (int i = 0; i < net.n; ++i) {
    if (newOnly && net.Old(i)) continue;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(net.Door(i).Inbound(), ec))
      if (e.is_regular_file()) return false;
    if (fs::exists(net.Door(i).dir + "/ZARKPOST.WRK")) return false;
    if (net.fidonet)
      for (const auto& e :
           fs::directory_iterator(net.systems[static_cast<std::size_t>(i)].Outbound(), ec))
        if (e.is_regular_file()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "fidonet" && std::string(argv[1]) != "carrier")) {
    std::cerr << "usage: network_bench fidonet|carrier SYSTEMS" << std::endl;
    return 2;
  }
  Network net;
  net.fidonet = std::string(argv[1]) == "fidonet";
  net.n = std::max(6, std::atoi(argv[2]));
  const int batches = EnvInt("BATCHES", net.fidonet ? 3 : 2);
  const int maxRounds = EnvInt("ROUNDS", net.fidonet ? 150 : 400);
  const int workers = EnvInt("WORKERS", 8);
  const int killPercent = EnvInt("KILLS", 0);
  std::mt19937 random(12345);
  std::mutex randomLock;
  std::atomic<int> killed{0}, runs{0};
  if (net.fidonet) {
    net.binkd = InstalledProgram("binkd");
    net.crashmail = InstalledProgram("crashmail");
    net.timeout = InstalledProgram("timeout");
    if (net.binkd.empty() || net.crashmail.empty()) {
      std::cerr << "binkd and crashmail are needed (scripts/deps.sh installs them)" << std::endl;
      return 1;
    }
  }
  Build(net);
  std::cout << (net.fidonet ? "real binkd and CrashMail" : "test carrier") << ", " << net.n
            << " systems (" << net.n - 2
            << " new in a ring with chords, 2 old-style leaves), diameter " << Diameter(net.peers)
            << ", " << batches << " batches per system (" << batches * net.n
            << " in all), events synchronized, " << workers << " parallel runs, zarkpost "
            << ZarkpostProgram() << std::endl;

  Bytes bytes;
  std::map<std::string, unsigned long long> originSize;  // tag -> its first archive's size
  std::set<std::string> doorArchives;
  std::vector<std::string> tags;
  int quietRound = -1, newQuietRound = -1;
  std::atomic<int> failures{0};
  auto exchange = [&](int i) {
    if (net.Old(i)) return;  // run on the main thread: its support code is not thread-safe
    ++runs;
    int delayMs = -1;
    {
      std::lock_guard<std::mutex> hold(randomLock);
      if (static_cast<int>(random() % 100) < killPercent) delayMs = static_cast<int>(random() % 60);
    }
    if (delayMs >= 0) {
      ZarkpostStart how;
      how.dir = net.Door(i).dir;
      how.program = ZarkpostProgram();
      const pid_t pid = StartZarkpost(how);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(pid, SIGKILL);
      if (WaitZarkpost(pid) == -1) ++killed;
      return;
    }
    int status = 0;
    if (net.fidonet) {
      status = RunSystemZarkpost(net.systems[static_cast<std::size_t>(i)], net.Log(i));
    } else {
      const ZarkpostOutput r = RunZarkpost(net.Door(i).dir);
      status = r.status;
      std::lock_guard<std::mutex> hold(randomLock);
      if (status != 0 && failures < 3)
        std::cerr << "system " << i + 1 << ": " << r.err << std::endl;
    }
    if (status != 0) ++failures;
  };
  for (int round = 1; round <= maxRounds; ++round) {
    if (round <= batches)
      for (int i = 0; i < net.n; ++i) {
        tags.push_back("S" + std::to_string(i + 1) + "-" + std::to_string(round));
        SaveNewSighting(TaggedSighting(tags.back()), net.Door(i).dir);
      }
    if (net.fidonet)
      Parallel(net.n, workers, [&](int i) {
        RunLogged(
            {net.crashmail, "SETTINGS", net.systems[static_cast<std::size_t>(i)].Prefs(), "TOSS"},
            net.Log(i));
      });
    for (int i = 0; i < net.n; ++i) bytes.Inbound(net.Door(i).Inbound());
    Parallel(net.n, workers, exchange);
    for (int i = 0; i < net.n; ++i)
      if (net.Old(i)) RunOldStyleExchanger(net.Door(i));
    // The archives each system packed of its own sightings this round.
    for (int i = 0; i < net.n; ++i)
      for (const auto& e : fs::directory_iterator(net.Door(i).dir)) {
        const std::string name = e.path().filename().string();
        struct stat st;
        if (!e.is_regular_file() || !name.ends_with(".UFO") || ::stat(e.path().c_str(), &st) != 0)
          continue;
        // One archive under several names (one per node): the same inode and time.
        if (!doorArchives.insert(FileKey(net.Door(i).dir, st)).second) continue;
        for (const auto& shape : ArchivedShapes(e.path().string()))
          if (shape.rfind("S" + std::to_string(i + 1) + "-", 0) == 0 && !originSize.count(shape))
            originSize[shape] = static_cast<unsigned long long>(st.st_size);
      }
    if (net.fidonet) {
      Parallel(net.n, workers, [&](int i) {
        RunLogged(
            {net.crashmail, "SETTINGS", net.systems[static_cast<std::size_t>(i)].Prefs(), "SCAN"},
            net.Log(i));
      });
      Parallel(net.n, workers, [&](int i) {
        RunLogged(
            {net.timeout, "60", net.binkd, "-p", net.systems[static_cast<std::size_t>(i)].Binkd()},
            net.Log(i));
      });
    } else {
      std::vector<TestNode*> all;
      for (auto& d : net.doors) all.push_back(&d);
      CarryNetmail(all);
    }
    if (round >= batches && newQuietRound < 0 && Quiet(net, true)) {
      // Quiet among the new systems, and each holds every sighting.
      bool complete = true;
      for (int i = 0; i < net.n && complete; ++i) {
        if (net.Old(i)) continue;
        std::set<std::string> have;
        for (const auto& s : ShapesOf(net.Door(i).dir + "/UFO.DAT")) have.insert(s);
        complete = have.size() >= tags.size();
      }
      if (complete) newQuietRound = round;
    }
    if (round >= batches && Quiet(net)) {
      quietRound = round;
      break;
    }
  }

  int present = 0, doubled = 0, missing = 0;
  std::cout << "system  present  doubled  missing" << std::endl;
  for (int i = 0; i < net.n; ++i) {
    std::map<std::string, int> counts;
    for (const auto& s : ShapesOf(net.Door(i).dir + "/UFO.DAT")) ++counts[s];
    int p = 0, d = 0, m = 0;
    for (const auto& t : tags) {
      const int c = counts.count(t) ? counts[t] : 0;
      p += c >= 1;
      d += c > 1 ? c - 1 : 0;
      m += c == 0;
    }
    present += p, doubled += d, missing += m;
    std::printf("%6d%s %8d %8d %8d\n", i + 1, net.Old(i) ? "o" : " ", p, d, m);
  }
  unsigned long long minimum = 0;
  for (const auto& [tag, size] : originSize)
    minimum += size * static_cast<unsigned long long>(net.n - 1);
  std::printf("all: present %d, doubled %d, missing %d (of %zu sightings x %d systems)\n", present,
              doubled, missing, tags.size(), net.n);
  // Rounds counted from the last round that saved a batch.
  if (newQuietRound > 0)
    std::printf("rounds to quiet, new systems: %d (diameter %d)\n", newQuietRound - batches + 1,
                Diameter(net.peers));
  else std::printf("rounds to quiet, new systems: not quiet after %d rounds\n", maxRounds);
  if (quietRound > 0)
    std::printf("rounds to quiet, all (old-style leaves toss one archive per run): %d\n",
                quietRound - batches + 1);
  else std::printf("rounds to quiet, all: not quiet after %d rounds\n", maxRounds);
  std::printf("archive bytes delivered: %llu, minimum %llu (%zu batches measured), ratio %.2f\n",
              bytes.delivered, minimum, originSize.size(),
              minimum ? static_cast<double>(bytes.delivered) / minimum : 0.0);
  std::printf("zarkpost runs that failed: %d; killed mid-way: %d of %d\n", failures.load(),
              killed.load(), runs.load());
  return 0;
}
