// ref.h: intrusive reference counting for files, file-system nodes, listings and shared resources.
//
//   RefObject   base with a 32-bit count, a virtual destructor and the `Release` hook
//   Ref<T>      holder that owns one reference; a null holder means "no object" (failure)
//   MakeRef<T>  creates an object (count 0) and returns the first holder (count 1)
//
// Lifecycle: holders increment the count when they keep an object and decrement it when they let
// go. When the count drops from 1 to 0 the holder calls the object's `Release` and then deletes it.
// Objects are never deleted directly and never live on the stack or inside other objects.
//
// Thread safety: [any-thread] for the count itself (atomic); the object behind it follows its own
// rules. A single holder must not be assigned on one thread while another thread reads it.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace nevik {

class RefObject {
public:
    RefObject() = default;
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;
    virtual ~RefObject() = default;

    // Called once when the last reference goes, before deletion. The default does nothing.
    virtual void Release() {}

    void AddRef() const { refCount.fetch_add(1, std::memory_order_relaxed); }
    void DropRef() const {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            RefObject* self = const_cast<RefObject*>(this);
            self->Release();
            delete self;
        }
    }
    std::int32_t RefCount() const { return refCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<std::int32_t> refCount{0};
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: a null holder converts implicitly, as `return nullptr;` reads best
    // Shares `object`: the holder takes a reference of its own.
    explicit Ref(T* object) : ptr(object) {
        if (ptr) ptr->AddRef();
    }
    Ref(const Ref& other) : Ref(other.ptr) {}
    Ref(Ref&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    // Upcast from a holder of a derived type.
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}  // NOLINT: implicit like pointers
    template <class U>
    Ref(Ref<U>&& other) noexcept : ptr(static_cast<T*>(other.Detach())) {}  // NOLINT
    ~Ref() {
        if (ptr) ptr->DropRef();
    }
    Ref& operator=(Ref other) noexcept {
        std::swap(ptr, other.ptr);
        return *this;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator==(const Ref& other) const { return ptr == other.ptr; }
    bool operator==(std::nullptr_t) const { return ptr == nullptr; }

    void reset() { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(ptr, other.ptr); }
    // Gives up ownership without dropping the reference; the caller now owns it.
    T* Detach() { return std::exchange(ptr, nullptr); }

private:
    T* ptr = nullptr;
};

// Creates an object and returns its first holder; a null holder when memory runs out.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

}  // namespace nevik
