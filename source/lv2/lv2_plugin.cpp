// lv2_plugin.cpp: Lv2Plugin, the LV2 plug-in over the instance core (see lv2_plugin.h).
//
// Index of this file
//   [SECTION] Construction
//   [SECTION] Ports and run
//   [SECTION] State
//   [SECTION] Library loads and the editor's edits

#include "lv2/lv2_plugin.h"
#include "program/instance_trailer.h"

#include <lv2/atom/atom.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace nevik {

namespace {

std::int32_t liveInstances = 0;  // instances of the process ([main-thread]); the editor's destructor reads it

const LV2_URID_Map* FindMap(const LV2_Feature* const* features) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, LV2_URID__map) == 0) return static_cast<const LV2_URID_Map*>((*features)->data);
    return nullptr;
}

// Load messages in loadQueue: this header, then `size` bytes of chunk.
struct QueuedLoad {
    std::uint32_t size;
    std::int32_t slot;
};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Construction
//-----------------------------------------------------------------------------

// The core is told where library loads and the editor's edits go (this object) once it exists;
// it reads those pointers only when an editor is made. Every x86_64 processor has SSE2.
Lv2Plugin::Lv2Plugin() : core(InstanceHost{}, SampleLoopForm::kSse2) {
    core.host.sink = this;
    core.host.params = this;
    core.host.liveInstances = &liveInstances;
    for (float& value : lastSeen) value = std::numeric_limits<float>::quiet_NaN();
    loadQueue.Resize(kLoadQueueBytes);
    ++liveInstances;
}

Lv2Plugin* Lv2Plugin::Create(double sampleRate, const LV2_Feature* const* features) {
    auto* self = new (std::nothrow) Lv2Plugin();
    if (!self) return nullptr;
    if (const LV2_URID_Map* map = FindMap(features)) {
        Lv2Urids& u = self->urids;
        u.atomChunk = map->map(map->handle, LV2_ATOM__Chunk);
        u.atomBlank = map->map(map->handle, LV2_ATOM__Blank);
        u.atomObject = map->map(map->handle, LV2_ATOM__Object);
        u.atomFloat = map->map(map->handle, LV2_ATOM__Float);
        u.atomDouble = map->map(map->handle, LV2_ATOM__Double);
        u.timePosition = map->map(map->handle, LV2_TIME__Position);
        u.timeBeatsPerMinute = map->map(map->handle, LV2_TIME__beatsPerMinute);
        u.stateChunk = map->map(map->handle, kLv2StateChunkUri);
        self->hasMap = true;
    }

    Instance& core = self->core;
    core.sampleRate = static_cast<float>(sampleRate);
    core.Open();
    SpinGuard guard(core.instanceLock, kUnboundedAttempts);
    core.SampleRateChanged();
    core.tempo = self->hostTempo;
    core.TempoChanged();
    return self;
}

Lv2Plugin::~Lv2Plugin() {
    {
        SpinGuard guard(core.instanceLock, kUnboundedAttempts);
        core.Close();
    }
    --liveInstances;
}

//-----------------------------------------------------------------------------
// [SECTION] Ports and run
//-----------------------------------------------------------------------------

void Lv2Plugin::ConnectPort(std::uint32_t port, void* data) {
    switch (port) {
    case kLv2PortInputLeft: audioIn[0] = static_cast<const float*>(data); return;
    case kLv2PortInputRight: audioIn[1] = static_cast<const float*>(data); return;
    case kLv2PortOutputLeft: audioOut[0] = static_cast<float*>(data); return;
    case kLv2PortOutputRight: audioOut[1] = static_cast<float*>(data); return;
    case kLv2PortLatency: latency = static_cast<float*>(data); return;
    case kLv2PortTime: timeIn = data; return;
    default:
        if (port >= kLv2PortFirstControl && port - kLv2PortFirstControl < static_cast<std::uint32_t>(kHostParamCount))
            controls[port - kLv2PortFirstControl] = static_cast<const float*>(data);
        return;
    }
}

void Lv2Plugin::Activate() {
    SpinGuard guard(core.instanceLock, kUnboundedAttempts);
    core.Resume(true);
}

void Lv2Plugin::Deactivate() {
    SpinGuard guard(core.instanceLock, kUnboundedAttempts);
    core.Resume(false);
}

// The time:beatsPerMinute of the time:Position object whose properties are bytes[begin, end), or
// a negative value when it has none (a Float or a Double). Read field by field, never laid over.
double Lv2Plugin::TempoOf(const std::uint8_t* bytes, std::uint32_t begin, std::uint32_t end) const {
    double bpm = -1.0;
    for (std::uint32_t at = begin; at + sizeof(LV2_Atom_Property_Body) <= end;) {
        LV2_Atom_Property_Body property;
        std::memcpy(&property, bytes + at, sizeof property);
        const std::uint32_t value = at + static_cast<std::uint32_t>(sizeof property);
        if (property.value.size > end - value) break;
        if (property.key == urids.timeBeatsPerMinute) {
            if (property.value.type == urids.atomFloat && property.value.size >= sizeof(float)) {
                float f;
                std::memcpy(&f, bytes + value, sizeof f);
                bpm = f;
            } else if (property.value.type == urids.atomDouble && property.value.size >= sizeof(double)) {
                std::memcpy(&bpm, bytes + value, sizeof bpm);
            }
        }
        at = value + ((property.value.size + 7u) & ~7u);  // atoms are padded to 64 bits
    }
    return bpm;
}

// The last tempo the block's time:Position events tell; other events are stepped over.
void Lv2Plugin::ReadTime() {
    if (!timeIn || !hasMap) return;
    const auto* sequence = static_cast<const LV2_Atom_Sequence*>(timeIn);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&sequence->body);
    const std::uint32_t size = sequence->atom.size;  // bytes of the body, events included
    for (std::uint32_t at = sizeof(LV2_Atom_Sequence_Body); at + sizeof(LV2_Atom_Event) <= size;) {
        LV2_Atom_Event event;
        std::memcpy(&event, bytes + at, sizeof event);
        const std::uint32_t body = at + static_cast<std::uint32_t>(sizeof event);
        if (event.body.size > size - body) break;
        const bool isObject = event.body.type == urids.atomObject || event.body.type == urids.atomBlank;
        if (isObject && event.body.size >= sizeof(LV2_Atom_Object_Body)) {
            LV2_Atom_Object_Body object;
            std::memcpy(&object, bytes + body, sizeof object);
            const double bpm = object.otype == urids.timePosition
                                   ? TempoOf(bytes, body + static_cast<std::uint32_t>(sizeof object), body + event.body.size)
                                   : -1.0;
            if (std::isfinite(bpm) && bpm > 0.0 && bpm < kHighestTempo) hostTempo = static_cast<float>(bpm);
        }
        at = body + ((event.body.size + 7u) & ~7u);
    }
}

void Lv2Plugin::ReadControls() {
    for (std::int32_t i = 0; i < kHostParamCount; ++i) {
        if (!controls[i]) continue;
        const float value = *controls[i];
        if (value == lastSeen[i] || (std::isnan(value) && std::isnan(lastSeen[i]))) continue;
        lastSeen[i] = value;
        if (std::isnan(value) || Lv2PortMatches(i, value, core.ReadParameter(i))) continue;
        core.WriteParameter(i, Lv2PortNormalized(i, value));
    }
}

void Lv2Plugin::Run(std::uint32_t frames) {
    if (latency) *latency = 0.0f;
    float* inputs[2] = {const_cast<float*>(audioIn[0]), const_cast<float*>(audioIn[1])};
    SpinGuard guard(core.instanceLock, kHostCallLockAttempts);
    if (!guard.Held()) {  // a state restore or a library load is being applied: silence this block
        for (float* out : audioOut)
            if (out) std::memset(out, 0, std::size_t{frames} * sizeof(float));
        return;
    }
    ReadTime();
    if (hostTempo != core.tempo) {
        core.tempo = hostTempo;
        core.TempoChanged();
    }
    ReadControls();
    core.Process(inputs, audioOut, frames);
}

//-----------------------------------------------------------------------------
// [SECTION] State
//-----------------------------------------------------------------------------

// The program as the last block left it. Port values the host set since then are not in it (the
// ports may be read in run() only); hosts save the port values beside the state and set them
// again after a restore, and the next block takes them in.
LV2_State_Status Lv2Plugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!hasMap || !store) return LV2_STATE_ERR_NO_FEATURE;
    void* chunk = nullptr;
    const std::int32_t size = core.GetChunk(&chunk, false);  // program and instance trailer
    if (size <= 0 || !chunk) return LV2_STATE_ERR_UNKNOWN;
    return store(handle, urids.stateChunk, chunk, static_cast<std::size_t>(size), urids.atomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!hasMap || !retrieve) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* data = retrieve(handle, urids.stateChunk, &size, &type, &flags);
    if (!data) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != urids.atomChunk || size > kChunkBufferSize) return LV2_STATE_ERR_BAD_TYPE;
    // A saved session holds the whole instance (program and instance trailer) and always brings
    // back its mix; a preset holds a program alone and is a program load, which the mix lock may
    // keep the playing mix for.
    const ProgramBank::ChunkScope scope =
        size >= kInstanceChunkSize ? ProgramBank::ChunkScope::kInstance : ProgramBank::ChunkScope::kProgram;
    SpinGuard guard(core.instanceLock, kUnboundedAttempts);
    core.LoadChunk(data, static_cast<std::int32_t>(size), false, kCurrentSlot, scope);
    return LV2_STATE_SUCCESS;
}

//-----------------------------------------------------------------------------
// [SECTION] Library loads and the editor's edits
//-----------------------------------------------------------------------------

bool Lv2Plugin::PostLoadChunk(const void* data, std::uint32_t size, std::int32_t slot) {
    if (size > kMaxSinkChunkBytes || (size > 0 && !data) || loadQueue.Capacity() == 0) return false;
    const QueuedLoad header{size, slot};
    loadQueue.Write(&header, sizeof header);
    if (size > 0) loadQueue.Write(data, size);
    return true;
}

bool Lv2Plugin::DeliverLoads() {
    bool loaded = false;
    alignas(8) std::uint8_t chunk[kMaxSinkChunkBytes];
    while (loadQueue.Queued() >= sizeof(QueuedLoad)) {
        QueuedLoad header;
        loadQueue.Read(&header, sizeof header);
        if (header.size > 0) loadQueue.Read(chunk, header.size);
        SpinGuard guard(core.instanceLock, kUnboundedAttempts);
        core.LoadChunk(chunk, static_cast<std::int32_t>(header.size), true, header.slot,
                       ProgramBank::ChunkScope::kProgram);  // the library's program loads
        loaded = true;
    }
    return loaded;
}

void Lv2Plugin::BeginParamEdit(std::int32_t index) {
    if (HostParamSink* listener = paramListener.load(std::memory_order_acquire)) listener->BeginParamEdit(index);
}

void Lv2Plugin::AutomateParam(std::int32_t index, float normalized) {
    if (HostParamSink* listener = paramListener.load(std::memory_order_acquire))
        listener->AutomateParam(index, normalized);
}

void Lv2Plugin::EndParamEdit(std::int32_t index) {
    if (HostParamSink* listener = paramListener.load(std::memory_order_acquire)) listener->EndParamEdit(index);
}

}  // namespace nevik
