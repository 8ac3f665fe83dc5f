// Reading an input file in one pass: plain bytes as they come, gzip members
// (one or several, one after another) through zlib's inflate.
#include "sequence/input_stream.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/fatal.h"

// Wraps zlib's state so that the header can forward-declare this type without including zlib.
struct InputDecoder {
  z_stream z;
};

namespace {

// Also the largest amount one ReadInput call returns, which keeps the casts to zlib's uInt
// lossless.
constexpr size_t BUFFER_SIZE = size_t{1} << 18;

// UNKNOWN must stay 0, the mode a fresh InputStream has. The first read moves it to PLAIN or GZIP,
// and only GZIP goes on to FINISHED.
enum Mode { UNKNOWN = 0, PLAIN = 1, GZIP = 2, FINISHED = 3 };

// Reports errno, so it must be called before another call can change it.
[[noreturn]] void unreadable(const InputStream* s) {
  fatal(EXIT_ERROR, "* Error : unable to open \"%s\": errno = %d \n", s->name, errno);
}

[[noreturn]] void bad_compressed(const InputStream* s, const char* what, const char* detail) {
  fatal(EXIT_ERROR, "* Error : file \"%s\" : %s (%s)\n", s->name, what, detail);
}

// One read(2), retried when interrupted; 0 at the end of the file.
size_t read_some(const InputStream* s, unsigned char* out, size_t capacity) {
  for (;;) {
    ssize_t n = read(s->fd, out, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) unreadable(s);
  }
}

// Reads until at least `wanted` bytes are buffered or the file ends; returns
// the bytes buffered.
size_t fill(InputStream* s, size_t wanted) {
  if (s->buffered >= wanted) return s->buffered;
  // Moves the unread bytes to the front to free the tail for reading. With one byte left at the
  // very end of the buffer, a request for two could otherwise never be met. The ranges may
  // overlap, hence memmove. `wanted` must not exceed BUFFER_SIZE.
  std::memmove(s->buffer, s->buffer + s->next, s->buffered);
  s->next = 0;
  while (s->buffered < wanted) {
    size_t n = read_some(s, s->buffer + s->buffered, BUFFER_SIZE - s->buffered);
    // A pipe may deliver fewer bytes than asked for, so only a read of 0 ends the loop early.
    if (n == 0) break;
    s->buffered += n;
  }
  return s->buffered;
}

bool gzip_magic_next(const InputStream* s) {
  return s->buffered >= 2 && s->buffer[s->next] == 0x1f && s->buffer[s->next + 1] == 0x8b;
}

// zlib's allocations go through the program's allocator like every other.
voidpf take(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void give_back(voidpf, voidpf block) { std::free(block); }

void start_gzip(InputStream* s) {
  s->decoder = static_cast<InputDecoder*>(std::calloc(1, sizeof(InputDecoder)));
  if (!s->decoder) allocation_error("decoder", "StartInput()");
  z_stream& z = s->decoder->z;
  z.zalloc = take;
  z.zfree = give_back;
  z.opaque = nullptr;
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer. The calloc above has
  // already cleared the input fields that inflateInit2 looks at.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) allocation_error("decoder", "StartInput()");
  s->mode = GZIP;
}

void detect(InputStream* s) {
  // The two bytes are only looked at and stay buffered for the reader chosen. A file of zero or
  // one byte counts as plain.
  fill(s, 2);
  if (gzip_magic_next(s))
    start_gzip(s);
  else
    s->mode = PLAIN;
}

size_t read_plain(InputStream* s, unsigned char* out, size_t capacity) {
  // Bytes buffered by detect go out first. Once they are used up, reads go straight into `out`
  // without the extra copy.
  if (s->buffered > 0) {
    size_t n = s->buffered < capacity ? s->buffered : capacity;
    std::memcpy(out, s->buffer + s->next, n);
    s->next += n;
    s->buffered -= n;
    return n;
  }
  return read_some(s, out, capacity);
}

// Loops until at least one byte comes out, because returning 0 would tell the caller that the
// content has ended. A gzip header or an empty member can use up input without giving any output.
size_t read_gzip(InputStream* s, unsigned char* out, size_t capacity) {
  z_stream& z = s->decoder->z;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(capacity);
  // Invariant: buffer[next .. next + buffered) is the input not yet given to inflate.
  while (z.avail_out == capacity) {
    // The flag lives in the stream because a member can end in the same step that produces output.
    // The search for a following member then waits for the next call.
    if (s->member_done) {
      // Another member may follow; anything else after the data is an error.
      if (fill(s, 2) == 0) {
        s->mode = FINISHED;
        return 0;
      }
      if (!gzip_magic_next(s)) bad_compressed(s, "unexpected data after the compressed data", "not a gzip member");
      inflateReset(&z);
      s->member_done = false;
    }
    // Input is needed here only inside a member, so the end of the file means that the member was
    // cut short.
    if (s->buffered == 0 && fill(s, 1) == 0)
      bad_compressed(s, "truncated compressed data", "unexpected end of file");
    z.next_in = s->buffer + s->next;
    z.avail_in = static_cast<uInt>(s->buffered);
    int status = inflate(&z, Z_NO_FLUSH);
    // inflate may leave input behind when the output is full or the member ends. With 100 bytes
    // buffered and 30 left in avail_in, 70 were used and `next` advances by 70.
    size_t used = s->buffered - z.avail_in;
    s->next += used;
    s->buffered -= used;
    if (status == Z_STREAM_END) {
      s->member_done = true;
    } else if (status == Z_MEM_ERROR) {
      // Z_BUF_ERROR only means that no progress was possible this time, so it is not treated as
      // corruption.
      allocation_error("decoder", "ReadInput()");
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      bad_compressed(s, "corrupt compressed data", z.msg != nullptr ? z.msg : "invalid data");
    }
  }
  return capacity - z.avail_out;
}

}  // namespace

int OpenInputFile(const char* name) {
  if (std::strcmp(name, "-") == 0) return STDIN_FILENO;
  int fd;
  do fd = open(name, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void StartInput(InputStream* s, int fd, const char* name) {
  *s = InputStream{};
  s->fd = fd;
  // Only the pointer is kept, so the name must stay valid as long as messages may use it.
  s->name = name;
  s->buffer = static_cast<unsigned char*>(std::malloc(BUFFER_SIZE));
  if (!s->buffer) allocation_error("buffer", "StartInput()");
}

size_t ReadInput(InputStream* s, unsigned char* out, size_t capacity) {
  // A larger request is shortened, so callers must keep reading until they get 0.
  if (capacity > BUFFER_SIZE) capacity = BUFFER_SIZE;
  if (s->mode == UNKNOWN) detect(s);
  if (s->mode == PLAIN) return read_plain(s, out, capacity);
  if (s->mode == GZIP) return read_gzip(s, out, capacity);
  // A finished gzip stream keeps answering 0 without touching the descriptor again.
  return 0;
}

void FinishInput(InputStream* s) {
  if (s->decoder) {
    // zlib's own blocks must be released before the struct that points to them. Plain input never
    // has a decoder.
    inflateEnd(&s->decoder->z);
    std::free(s->decoder);
  }
  std::free(s->buffer);
  *s = InputStream{};
}
