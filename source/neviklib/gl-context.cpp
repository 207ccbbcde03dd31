// gl-context.cpp: the backend registry and the parts of GlContext every backend shares.

#include "neviklib/gl-context.h"

#include "base/byte_hash.h"
#include "base/spin_semaphore.h"
#include "neviklib/gl-api.h"

#include <new>

namespace nevik {

// The built-in backend of this platform (gl-context-win32.cpp or gl-context-osmesa.cpp).
GlContext* CreatePlatformContext(void* nativeWindow);

namespace {

// Chained hash map name -> factory. Entries are never removed.
struct Backend {
    // Links the entries that share a bucket; new entries go to the head of the chain.
    Backend* next;
    // ByteHash of the name, kept so that lookups and regrowth never hash the name again.
    std::uint32_t hash;
    std::string name;
    GlContext::Factory factory;
};

// Find and Add assume the caller holds `lock`, as Create and RegisterBackend do.
struct BackendRegistry {
    SpinSemaphore lock;
    Backend** buckets = nullptr;
    std::uint32_t bucketCount = 0;
    std::uint32_t count = 0;

    // Compares the stored hash before the string, so most mismatches cost no string comparison;
    // with no buckets yet it finds nothing.
    Backend* Find(const char* name, std::uint32_t hash) const {
        if (bucketCount == 0) return nullptr;
        for (Backend* b = buckets[hash % bucketCount]; b; b = b->next)
            if (b->hash == hash && b->name == name) return b;
        return nullptr;
    }

    // A name already present keeps its entry and gets the new factory, so a duplicate registration
    // replaces the old one and still returns true.
    bool Add(const char* name, GlContext::Factory factory) {
        const std::uint32_t hash = ByteHash(name);
        if (Backend* found = Find(name, hash)) {
            found->factory = factory;
            return true;
        }
        // The first insert always allocates: with count 0 the table gets BucketCountAtLeast(2)
        // buckets.
        if (bucketCount == 0 || NeedsGrowBeforeInsert(count, bucketCount)) {
            const std::uint32_t grown = BucketCountAtLeast(2u * count + 2u);
            Backend** fresh = new (std::nothrow) Backend*[grown]();
            // On failure the old table and its entries stay as they were.
            if (fresh == nullptr) return false;
            // Relinks every entry into the fresh buckets by its stored hash; nothing is copied or
            // allocated per entry.
            for (std::uint32_t i = 0; i < bucketCount; ++i) {
                for (Backend* b = buckets[i]; b;) {
                    Backend* following = b->next;
                    b->next = fresh[b->hash % grown];
                    fresh[b->hash % grown] = b;
                    b = following;
                }
            }
            delete[] buckets;
            buckets = fresh;
            bucketCount = grown;
        }
        auto* entry = new (std::nothrow) Backend{nullptr, hash, name, factory};
        if (entry == nullptr) return false;
        entry->next = buckets[hash % bucketCount];
        buckets[hash % bucketCount] = entry;
        ++count;
        return true;
    }
};

// Created on first use with the built-in entry; lives as long as the process (the module may be
// unloaded only after every context is gone, and the map holds nothing that needs cleaning).
BackendRegistry& Registry() {
    // Built once, by the first caller of any thread; a failed allocation leaves it null.
    static BackendRegistry* registry = [] {
        auto* made = new (std::nothrow) BackendRegistry;
        if (made) made->Add("OpenGL", CreatePlatformContext);
        return made;
    }();
    // The fallback has no buckets, so Create finds no backend in it.
    static BackendRegistry empty;
    return registry ? *registry : empty;
}

}  // namespace

GlContext* GlContext::Create(const char* name, void* nativeWindow) {
    if (name == nullptr) return nullptr;
    BackendRegistry& registry = Registry();
    Factory factory = nullptr;
    {
        // Only the factory pointer is read under the lock; the factory runs after the guard is
        // gone, so building a context never holds the spin lock.
        SpinGuard guard(registry.lock, kUnboundedAttempts);
        if (const Backend* b = registry.Find(name, ByteHash(name))) factory = b->factory;
    }
    return factory ? factory(nativeWindow) : nullptr;
}

bool GlContext::RegisterBackend(const char* name, Factory factory) {
    if (name == nullptr || factory == nullptr) return false;
    BackendRegistry& registry = Registry();
    SpinGuard guard(registry.lock, kUnboundedAttempts);
    return registry.Add(name, factory);
}

const std::string& GlContext::Info(int which) const {
    // A static empty string, so the reference returned for an unknown `which` stays valid.
    static const std::string none;
    switch (which) {
    case kGlRenderer: return renderer;
    case kGlVendor: return vendor;
    case kGlVersion: return version;
    default: return none;
    }
}

void GlContext::ReadInfo() {
    auto read = [](GLenum name, std::string& out) {
        const GLubyte* text = glGetString(name);
        // A null string from the driver is stored as an empty string.
        out = text ? reinterpret_cast<const char*>(text) : "";
    };
    read(GL_RENDERER, renderer);
    read(GL_VENDOR, vendor);
    read(GL_VERSION, version);
}

}  // namespace nevik
