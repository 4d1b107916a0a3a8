/*
 * Reads and writes whole files through POSIX calls and reports failures as a FileStatus instead of
 * throwing. WriteFileAtomic fills a temporary file beside the target, and the rename is the single
 * moment at which readers switch from old content to new. Failure turns errno into the coarser
 * FileError, so each caller has to save errno before a cleanup call can change it.
 */
#include "engine/storage/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tl {

namespace {

FileStatus Failure(int code, const std::string& what, const std::string& path) {
  FileError error = FileError::IoError;
  if (code == ENOENT || code == ENOTDIR) error = FileError::NotFound;
  if (code == EACCES || code == EPERM || code == EROFS) error = FileError::AccessDenied;
  if (code == ENOSPC || code == EDQUOT || code == EFBIG) error = FileError::NoSpace;
  return {error, what + " " + path + ": " + std::strerror(code)};
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted by a
// signal is repeated.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

FileStatus WriteFileAtomic(const std::string& path, const std::string& bytes, FileMode mode) {
  const std::string folder = FolderOf(path);
  // mkostemp replaces the X's in place with a unique ending, so afterwards this string names the
  // real file. It lies beside the target because rename cannot cross file systems.
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failure(errno, "Cannot create a temporary file for", path);

  const mode_t permissions = mode == FileMode::OwnerOnly ? 0600 : 0644;
  const char* step = nullptr;
  // The chain stops at the first failing step, so errno still belongs to that step when it is
  // saved below.
  if (fchmod(fd, permissions) != 0)
    step = "Cannot set the permissions of";
  else if (!WriteAll(fd, bytes))
    step = "Cannot write";
  else if (fsync(fd) != 0)
    step = "Cannot sync";
  if (step != nullptr) {
    const int code = errno;
    close(fd);
    unlink(temporary.c_str());
    return Failure(code, step, path);
  }
  // Some file systems report a delayed write error only at close, so the target is not replaced
  // until close has succeeded.
  if (close(fd) != 0) {
    const int code = errno;
    unlink(temporary.c_str());
    return Failure(code, "Cannot write", path);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    unlink(temporary.c_str());
    return Failure(code, "Cannot replace", path);
  }
  // The rename is durable only once the folder's entry is on disk.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return Failure(errno, "Written, but cannot open the folder to sync it:", path);
  const bool synced = fsync(folderFd) == 0;
  const int code = errno;
  close(folderFd);
  if (!synced) return Failure(code, "Written, but cannot sync the folder of", path);
  return {};
}

FileReadResult ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"", Failure(errno, "Cannot open", path)};
  FileReadResult result;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Replacing the whole result drops the bytes read so far, so a failed read never passes for
      // a shorter file.
      result = {"", Failure(errno, "Cannot read", path)};
      break;
    }
    result.bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return result;
}

}  // namespace tl
