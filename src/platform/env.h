// The engine's only door to the operating system.
//
// Every file, lock, clock and disk call of the table and index engine goes
// through an Env, so that tests can swap one in that fails the Nth write,
// pretends another process holds a lock, or moves "today".  Failures are
// reported as the engine's operating-system codes (2 file not found, 5 access
// denied, 32 sharing violation, 33 lock violation, 100/101 read/write error...);
// nothing above this layer ever sees errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mw::platform {

// Operating-system codes the engine reports.  Kept as plain ints because the
// engine's error state stores them beside its own codes.
enum OsCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kWriteProtected = 19,
  kDeviceWriteFault = 29,
  kDeviceReadFault = 30,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskReadError = 100,
  kDiskWriteError = 101,
};

enum class Access { kReadWrite, kReadOnly };
// Windows share modes: shared opens deny nothing, exclusive opens deny all.
enum class Share { kDenyNone, kExclusive };
enum class Disposition {
  kOpenExisting,  // fails with 2 when missing
  kCreateAlways,  // creates or truncates
  kOpenAlways,    // opens, creating when missing
  kCreateNew,     // creates; fails with 5 when the name is taken
};

struct CalendarDate {
  int year = 1900;
  int month = 1;
  int day = 1;
};

class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes at off; *got receives how many arrived (short at EOF).
  virtual int ReadAt(uint64_t off, void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes at off; a short write is an error (101).
  virtual int WriteAt(uint64_t off, const void* buf, size_t n) = 0;
  virtual int Size(uint64_t* size) = 0;
  virtual int Truncate(uint64_t size) = 0;
  // Returns once everything written to the file is on the disk, so that a
  // power cut cannot take it (fdatasync).
  virtual int Flush() = 0;
  // Exclusive byte-range lock that fails at once (33) instead of waiting.
  // Ranges beyond the end of the file are fine; reading is never blocked.
  virtual int LockRange(uint64_t off, uint64_t len) = 0;
  virtual int UnlockRange(uint64_t off, uint64_t len) = 0;
  // Modification date of the file, local time.
  virtual int ModifiedDate(CalendarDate* date) = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // Opens a file with emulated share modes.  The last path component is
  // matched without regard to ASCII case (see ResolvePath).  Only plain
  // files open (5 for anything else), and an open that may create, truncate
  // or write never follows a symbolic link (5).  A file it creates is as
  // shared as its directory: group-writable in a group-writable directory
  // whatever the umask, private to its owner in a directory only the owner
  // may enter.
  virtual int OpenFile(const std::string& path, Access access, Share share,
                       Disposition disposition, std::unique_ptr<File>* out) = 0;
  // Whether a directory entry stands at path that is not a plain file: a
  // symbolic link (wherever it points), a directory, a FIFO, a device.
  virtual bool IsLinkOrSpecialFile(const std::string& path) = 0;
  // Deletes a file; fails with 32 while another open holds it.
  virtual int DeleteFile(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // The path with its last component spelled as an existing directory entry
  // that matches it without regard to case; unchanged when none matches.
  virtual std::string ResolvePath(const std::string& path) = 0;
  virtual int CreateDirectories(const std::string& path) = 0;
  virtual int FreeDiskSpace(const std::string& dir, uint64_t* bytes) = 0;
  // Creates and opens (exclusively, mode 0600) a new temporary file named
  // TZP*; the name is gone at once, the file when it is closed.
  virtual int CreateTempFile(std::string* path, std::unique_ptr<File>* out) = 0;
  // Makes a new directory TZP* that only this user may enter, inside parent
  // (empty: the temporary directory); *path receives it, without a trailing
  // '/'.  Nobody else can put a file or a link into it.
  virtual int CreatePrivateDirectory(const std::string& parent, std::string* path) = 0;
  // Removes such a directory with every plain file and link in it (links
  // themselves, never what they point to).
  virtual int RemovePrivateDirectory(const std::string& path) = 0;

  // Flushes n files opened through this Env; 0, or the code of the first
  // failure with *failed set to its index.  The real system flushes them side
  // by side, so that a write to a table and its index waits for one disk
  // flush, not one after the other; this default flushes them in turn.
  virtual int FlushFiles(File* const* files, size_t n, size_t* failed) {
    for (size_t i = 0; i < n; ++i) {
      const int rc = files[i]->Flush();
      if (rc != 0) {
        *failed = i;
        return rc;
      }
    }
    return kOk;
  }

  virtual CalendarDate Today() = 0;
  virtual uint64_t TickMs() = 0;
  virtual void SleepMs(unsigned ms) = 0;
  // Directory of the running executable, ending in '/'.
  virtual std::string ProgramDir() = 0;
};

// Forwards every call to another Env; tests derive from it and override one.
// FlushFiles is not forwarded: a wrapper's files may be its own, so they are
// flushed one after the other through their own Flush.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  int OpenFile(const std::string& path, Access access, Share share, Disposition disposition,
               std::unique_ptr<File>* out) override {
    return target_->OpenFile(path, access, share, disposition, out);
  }
  bool IsLinkOrSpecialFile(const std::string& path) override { return target_->IsLinkOrSpecialFile(path); }
  int DeleteFile(const std::string& path) override { return target_->DeleteFile(path); }
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  std::string ResolvePath(const std::string& path) override { return target_->ResolvePath(path); }
  int CreateDirectories(const std::string& path) override { return target_->CreateDirectories(path); }
  int FreeDiskSpace(const std::string& dir, uint64_t* bytes) override {
    return target_->FreeDiskSpace(dir, bytes);
  }
  int CreateTempFile(std::string* path, std::unique_ptr<File>* out) override {
    return target_->CreateTempFile(path, out);
  }
  int CreatePrivateDirectory(const std::string& parent, std::string* path) override {
    return target_->CreatePrivateDirectory(parent, path);
  }
  int RemovePrivateDirectory(const std::string& path) override { return target_->RemovePrivateDirectory(path); }
  CalendarDate Today() override { return target_->Today(); }
  uint64_t TickMs() override { return target_->TickMs(); }
  void SleepMs(unsigned ms) override { target_->SleepMs(ms); }
  std::string ProgramDir() override { return target_->ProgramDir(); }

 private:
  Env* target_;
};

// Forwards every call to another File; tests derive from it and override
// one.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
  File* target() const { return target_.get(); }

  int ReadAt(uint64_t off, void* buf, size_t n, size_t* got) override { return target_->ReadAt(off, buf, n, got); }
  int WriteAt(uint64_t off, const void* buf, size_t n) override { return target_->WriteAt(off, buf, n); }
  int Size(uint64_t* size) override { return target_->Size(size); }
  int Truncate(uint64_t size) override { return target_->Truncate(size); }
  int Flush() override { return target_->Flush(); }
  int LockRange(uint64_t off, uint64_t len) override { return target_->LockRange(off, len); }
  int UnlockRange(uint64_t off, uint64_t len) override { return target_->UnlockRange(off, len); }
  int ModifiedDate(CalendarDate* date) override { return target_->ModifiedDate(date); }

 private:
  std::unique_ptr<File> target_;
};

// The real operating system.
Env* PosixEnv();

// The Env the engine uses; PosixEnv() unless a test installed another.
Env* CurrentEnv();
// Installs env (nullptr restores the real one); returns the previous one.
Env* SetCurrentEnv(Env* env);

// Offset of the byte whose lock emulates a share mode.  It lies far beyond
// every lock range of the table, memo, index and semaphore protocols.
inline constexpr uint64_t kShareByteOffset = 0x7FFF'FFFF'0000'0000ULL;

}  // namespace mw::platform
