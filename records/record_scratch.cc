/*
 * Sweeps one directory for entries whose names start with either scratch prefix and unlinks them,
 * counting only the unlinks that succeed.
 */
#include "records/record_scratch.h"

#include <dirent.h>
#include <unistd.h>

#include <string_view>

#include "platform/durable_file.h"
#include "records/pending_write.h"

int RemoveRecordScratch(const std::string& dir) {
  const std::string notePrefix = std::string(kPendingWriteName) + ".new-";
  int removed = 0;
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be opened gives 0, like one without scratch files.
  if (d == nullptr) return 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kDeleteCopyPrefix) && !name.starts_with(notePrefix)) continue;
    if (::unlink((dir + "/" + std::string(name)).c_str()) == 0) ++removed;
  }
  ::closedir(d);
  // One sync covers the whole batch; an unchanged directory needs none.
  if (removed > 0) SyncDirectory(dir);
  return removed;
}
