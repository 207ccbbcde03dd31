// editor_message.h: EditorMessage, the header of one message in the instance's messageQueue.
//
// Messages let other threads (the editor, the library worker) have work done on the thread that
// sends effEditIdle; one message is delivered per call. They live in process memory only, in host
// byte order, and are copied in and out of the ring as whole headers.
//
// Kinds:
//   0 host call    forward (opcode, index, value, ptr, opt) to the host callback; 1 header
//   2 load chunk   wordB = chunk size s, wordC = program slot; the chunk starts at byte 16 of
//                  the message and runs on behind the header; max(header, s + 16) bytes in all
//   3 set program  wordC = program slot; 1 header
//   any other kind is a valid one-header message that does nothing.
//
// On 32-bit builds the header is the eight 32-bit words 0..7. A host call must carry a
// pointer-sized value and pointer, so on 64-bit builds `value` and `ptr` are widened to 64 bits
// and the header grows to 40 bytes; every size below is derived from sizeof(EditorMessage), and a
// load-chunk message still keeps its chunk at byte 16.

#pragma once

#include <cstddef>
#include <cstdint>

namespace nevik {

enum EditorMessageKind : std::uint32_t {
    kMessageHostCall = 0,
    kMessageLoadChunk = 2,
    kMessageSetProgram = 3,
};

//                                    offset 32-bit / 64-bit   host call  load chunk   set program
struct EditorMessage {
    std::uint32_t kind;               //   0 /  0               0          2            3
    std::uint32_t reserved;           //   4 /  4               0          0            0
    std::uint32_t wordB;              //   8 /  8               opcode     chunk size   0
    std::int32_t wordC;               //  12 / 12               index      slot         slot
    std::intptr_t value;              //  16 / 16               value      chunk bytes  0
    std::intptr_t ptr;                //  20 / 24               ptr        chunk bytes  0
    float opt;                        //  24 / 32               opt        chunk bytes  0
    std::uint32_t reserved2;          //  28 / 36               0          chunk bytes  0
};

constexpr std::uint32_t kMessageHeaderSize = sizeof(EditorMessage);
constexpr std::uint32_t kMessageChunkOffset = 16;  // where a load-chunk message's chunk begins
constexpr std::uint32_t kMessageBufferSize = 4096; // a load-chunk message is built in this many bytes
constexpr std::uint32_t kMessageMaxChunk = kMessageBufferSize - kMessageChunkOffset;  // 4080

// Bytes a load-chunk message of a chunk of `size` bytes occupies in the queue.
constexpr std::uint32_t LoadChunkMessageSize(std::uint32_t size) {
    return size + kMessageChunkOffset > kMessageHeaderSize ? size + kMessageChunkOffset : kMessageHeaderSize;
}

static_assert(offsetof(EditorMessage, wordB) == 8 && offsetof(EditorMessage, wordC) == 12);
static_assert(offsetof(EditorMessage, value) == kMessageChunkOffset);
#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(EditorMessage) == 32 && offsetof(EditorMessage, ptr) == 20 && offsetof(EditorMessage, opt) == 24);
#else
static_assert(sizeof(EditorMessage) == 40 && offsetof(EditorMessage, ptr) == 24 && offsetof(EditorMessage, opt) == 32);
#endif
static_assert(LoadChunkMessageSize(880) == 896);

}  // namespace nevik
