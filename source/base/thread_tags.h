// thread_tags.h: the glossary of the thread tags that every entry point of the code carries.
//
// A function, member or field says in square brackets which threads may call or touch it, and
// after a comma which lock it needs ("[audio-thread], instanceLock held"). The tags:
//
//   [audio-thread]   the host's audio thread: processReplacing and what the engine runs inside
//                    it. Never allocates, never waits for anything but instanceLock and
//                    programLock.
//   [main-thread]    the host's main thread: the dispatcher, construction and destruction of an
//                    instance. Hosts also send some dispatcher calls from their audio thread;
//                    those calls keep to the rules of the opcode, not of the thread.
//   [window-thread]  the host's thread that opened the editor (effEditOpen): the window, its
//                    OpenGL context, its timer, the keyboard hook and every view.
//   [worker-thread]  the library worker of the process (library/library_worker.h), or any other
//                    thread a WorkerThread runs.
//   [any-thread]     any thread, at any time; what it shares is guarded where it is declared.
//
// Rationale: the plug-in lives in a host that picks the threads, so the thread is part of every
// contract; a tag at the declaration is where a reader looks for it. This header declares nothing.

#pragma once
