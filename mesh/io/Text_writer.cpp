// Text_writer: buffered text output, number forms and the atomic replace.
#include "mesh/io/Text_writer.hpp"

#include "common/progress.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmoor
{

namespace
{

// Bytes gathered before they are handed to the file.
constexpr size_t flush_size = size_t(1) << 20;

// A write that passes the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default action
// ends the process. While a guard lives and the signal has that default action, the calling
// thread holds it blocked, so that such a write fails with EFBIG and the writer reports it;
// the signal the write raised is then taken back before the thread's mask is restored. A
// signal that a host handles or ignores, or already blocks, is left alone.
class File_size_signal_guard
{
public:
  File_size_signal_guard()
  {
    struct sigaction action;
    if (sigaction(SIGXFSZ, nullptr, &action) != 0 || (action.sa_flags & SA_SIGINFO) != 0 ||
        action.sa_handler != SIG_DFL)
      return;
    sigset_t file_size;
    sigemptyset(&file_size);
    sigaddset(&file_size, SIGXFSZ);
    sigset_t pending;
    if (pthread_sigmask(SIG_BLOCK, &file_size, &previous) != 0)
      return;
    if (sigismember(&previous, SIGXFSZ) == 1 || sigpending(&pending) != 0 ||
        sigismember(&pending, SIGXFSZ) == 1) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return;
    }
    active = true;
  }
  ~File_size_signal_guard()
  {
    if (!active)
      return;
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
      sigset_t file_size;
      sigemptyset(&file_size);
      sigaddset(&file_size, SIGXFSZ);
      const timespec now = {0, 0};
      sigtimedwait(&file_size, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  File_size_signal_guard(const File_size_signal_guard&) = delete;
  File_size_signal_guard& operator=(const File_size_signal_guard&) = delete;

private:
  sigset_t previous;
  bool active = false;
};

thread_local int failure_errno = 0;

std::mutex stand_ins_lock;
std::vector<const Text_writer::Stand_in*> stand_ins;
std::atomic<int> stand_in_count{0};

// The names of the temporary files not yet renamed or removed, for remove_temporaries: each in
// a slot a writer claims (used goes true) and fills with its name pattern before it is ready;
// mkstemp then writes each name it tries into the slot before it creates that file. A writer
// that finds no free slot keeps its file unlisted.
struct Temporary_slot {
  std::atomic<bool> used{false};
  std::atomic<bool> ready{false};
  char name[PATH_MAX];
};
constexpr int temporary_slots = 32;
Temporary_slot temporaries[temporary_slots];

int list_temporary(const std::string& name)
{
  if (name.size() >= PATH_MAX)
    return -1;
  for (int k = 0; k < temporary_slots; ++k) {
    bool free = false;
    if (temporaries[k].used.compare_exchange_strong(free, true)) {
      std::memcpy(temporaries[k].name, name.c_str(), name.size() + 1);
      temporaries[k].ready = true;
      return k;
    }
  }
  return -1;
}

void unlist_temporary(int k)
{
  if (k < 0)
    return;
  temporaries[k].ready = false;
  temporaries[k].used = false;
}

} // namespace

int Text_writer::last_error()
{
  return failure_errno;
}

Text_writer::Stand_in::Stand_in(std::string name, int file)
    : file_name(std::move(name)), descriptor(file)
{
  std::lock_guard<std::mutex> hold(stand_ins_lock);
  stand_ins.push_back(this);
  stand_in_count = static_cast<int>(stand_ins.size());
}

bool Text_writer::stands_in(const std::string& name)
{
  if (stand_in_count == 0)
    return false;
  std::lock_guard<std::mutex> hold(stand_ins_lock);
  return std::any_of(stand_ins.begin(), stand_ins.end(),
                     [&](const Stand_in* in) { return in->name() == name; });
}

Text_writer::Stand_in::~Stand_in()
{
  std::lock_guard<std::mutex> hold(stand_ins_lock);
  stand_ins.erase(std::find(stand_ins.begin(), stand_ins.end(), this));
  stand_in_count = static_cast<int>(stand_ins.size());
}

void Text_writer::remove_temporaries()
{
  const int saved = errno;
  for (Temporary_slot& slot : temporaries)
    if (slot.ready)
      unlink(slot.name);
  errno = saved;
}

Text_writer::~Text_writer()
{
  abandon();
}

void Text_writer::abandon()
{
  if (file == nullptr)
    return;
  {
    File_size_signal_guard guard;
    fclose(file);
  }
  file = nullptr;
  if (!temporary.empty())
    remove(temporary.c_str());
  temporary.clear();
  unlist_temporary(temporary_slot);
  temporary_slot = -1;
}

bool Text_writer::open(const std::string& path, const char* mode)
{
  abandon();
  failure_errno = 0;
  failed = false;
  buffer.clear();
  file = fopen(path.c_str(), mode);
  target = path;
  append_start = -1;
  struct stat info;
  if (file != nullptr && mode[0] == 'a' && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
    append_start = info.st_size;
  if (file == nullptr)
    failure_errno = errno;
  return file != nullptr;
}

bool Text_writer::open_replace(const std::string& path)
{
  abandon();
  failure_errno = 0;
  failed = false;
  buffer.clear();
  target = path;
  append_start = -1;
  if (stand_in_count > 0) {
    std::lock_guard<std::mutex> hold(stand_ins_lock);
    for (auto in = stand_ins.rbegin(); in != stand_ins.rend(); ++in)
      if ((*in)->name() == path) {
        const int copy = fcntl((*in)->file(), F_DUPFD_CLOEXEC, 0);
        file = copy >= 0 ? fdopen(copy, "w") : nullptr;
        if (file == nullptr) {
          failure_errno = errno;
          if (copy >= 0)
            ::close(copy);
        }
        return file != nullptr;
      }
  }
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    target = resolved;
    free(resolved);
  }
  // The new file keeps the permissions of the one it replaces, or gets those fopen would give.
  mode_t mode;
  struct stat info;
  if (stat(target.c_str(), &info) == 0) {
    // A device, a pipe or a folder is written (or refused) in place, never replaced.
    if (!S_ISREG(info.st_mode))
      return open(path, "w");
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // Named after the target, cut short where the name would pass the longest a folder allows.
  const size_t slash = target.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::string pattern = target.substr(0, name_start + NAME_MAX - 7) + ".XXXXXX";
  // Listed before it exists, and made in its slot (mkstemp writes the name it tries there
  // before it creates the file), so that no signal between the two leaves it behind.
  temporary_slot = list_temporary(pattern);
  int descriptor = mkstemp(temporary_slot >= 0 ? temporaries[temporary_slot].name : &pattern[0]);
  if (descriptor < 0) {
    failure_errno = errno;
    unlist_temporary(temporary_slot);
    temporary_slot = -1;
    return false;
  }
  if (temporary_slot >= 0)
    pattern = temporaries[temporary_slot].name;
  fchmod(descriptor, mode);
  file = fdopen(descriptor, "w");
  if (file == nullptr) {
    failure_errno = errno;
    ::close(descriptor);
    remove(pattern.c_str());
    unlist_temporary(temporary_slot);
    temporary_slot = -1;
    return false;
  }
  temporary = pattern;
  return true;
}

bool Text_writer::close()
{
  if (file == nullptr)
    return false;
  flush();
  {
    File_size_signal_guard guard;
    if (fflush(file) != 0)
      fail();
    if (!temporary.empty() && !failed && fsync(fileno(file)) != 0)
      fail();
    if (fclose(file) != 0)
      fail();
  }
  file = nullptr;
  if (failed && append_start >= 0) {
    // When the cut fails as well, the file keeps what was appended; close() fails either way.
    [[maybe_unused]] const int cut = truncate(target.c_str(), append_start);
  }
  if (!temporary.empty()) {
    if (!failed && rename(temporary.c_str(), target.c_str()) != 0)
      fail();
    if (failed)
      remove(temporary.c_str());
    temporary.clear();
    unlist_temporary(temporary_slot);
    temporary_slot = -1;
  }
  return !failed;
}

void Text_writer::fail()
{
  if (!failed)
    failure_errno = errno;
  failed = true;
}

void Text_writer::flush()
{
  if (!buffer.empty() && !failed) {
    File_size_signal_guard guard;
    if (fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
      fail();
    // A save's progress is the bytes written.
    if (Progress_task::reports_here())
      Progress_task::advance(static_cast<double>(buffer.size()));
  }
  buffer.clear();
}

void Text_writer::text(std::string_view piece)
{
  buffer.append(piece);
  if (buffer.size() >= flush_size)
    flush();
}

void Text_writer::integer(long long value)
{
  char digits[24];
  std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void Text_writer::fixed9(double value)
{
  // Wide enough for the 309 integer digits of the largest double.
  char digits[400];
  if (std::isfinite(value)) {
    std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 9);
    text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  } else {
    int length = snprintf(digits, sizeof digits, "%9.9f", value);
    text(std::string_view(digits, static_cast<size_t>(length)));
  }
}

void Text_writer::shortest(double value)
{
  char digits[32];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void Text_writer::shortest(float value)
{
  char digits[32];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
  text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void Text_writer::exact(double value)
{
  const float single = static_cast<float>(value);
  if (readers == Read_precision::single && static_cast<double>(single) == value)
    shortest(single);
  else
    shortest(value);
}

} // namespace quillmoor
