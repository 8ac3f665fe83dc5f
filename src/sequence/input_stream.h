// An input file read once from front to back, without seeking: a plain file,
// a pipe or standard input, gzip-compressed or not (told by its first two
// bytes, never by its name).
#pragma once

#include <cstddef>

struct InputDecoder;

struct InputStream {
  int fd = -1;
  const char* name = nullptr;  // for the messages
  unsigned char* buffer = nullptr;  // bytes read but not yet handed on (or inflated)
  size_t buffered = 0;  // bytes in buffer from `next` on
  size_t next = 0;
  int mode = 0;  // not yet known, plain, gzip, finished
  bool member_done = false;  // the current gzip member has ended
  InputDecoder* decoder = nullptr;
};

// Opens `name` for reading ("-" is standard input); -1 with errno set when it
// cannot be opened.
int OpenInputFile(const char* name);

// Starts reading the open descriptor `fd`; `name` is used in the messages.
void StartInput(InputStream* s, int fd, const char* name);

// Reads up to `capacity` bytes of the file's content (inflated when it is
// compressed) into `out`; 0 only at its end. A read error, corrupt or truncated
// compressed data, or data after the compressed data end the process with a
// message naming the file and status 1.
size_t ReadInput(InputStream* s, unsigned char* out, size_t capacity);

// Releases what reading took; the descriptor stays open.
void FinishInput(InputStream* s);
