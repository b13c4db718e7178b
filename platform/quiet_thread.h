#pragma once
// Threads that take no signals: SIGHUP, SIGTERM and the sysop's Ctrl-C must
// reach the thread that runs the program (the one that waits for the
// caller's input, or the exchanger's run), never a worker.
#include <pthread.h>
#include <signal.h>

#include <future>
#include <thread>
#include <utility>

// Calls `start` with every signal blocked in the calling thread, so that the
// threads it starts take none; the calling thread's mask is then restored.
template <typename Start>
auto WithSignalsBlocked(Start&& start) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  auto started = std::forward<Start>(start)();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

template <typename Body>
std::thread QuietThread(Body&& body) {
  return WithSignalsBlocked([&] { return std::thread(std::forward<Body>(body)); });
}

// `body()` on a thread of its own; the future's end waits for it, and its
// get() gives the result or throws what `body` threw.
template <typename Body>
auto QuietAsync(Body&& body) {
  return WithSignalsBlocked(
      [&] { return std::async(std::launch::async, std::forward<Body>(body)); });
}
