// lilv_host.cpp: a small LV2 host on Debian's lilv, for the tests of the LV2 plug-in.
//
//   lilv_host presets IN.wav OUT_DIR
//       every preset of the plug-in, each restored through lilv into a new instance as hosts load
//       presets (state and port values), rendered from IN.wav into OUT_DIR/<n>.wav; OUT_DIR/presets.txt
//       lists "<n>.wav<TAB><preset URI>" a line
//   lilv_host state PRESET_URI
//       state saved and restored through lilv, checked to be exact (see StateRoundTrip), with one
//       second of an impulse and noise at 48 kHz as the input
//
// The plug-in is found by lilv in LV2_PATH. The host gives the features the plug-in asks for:
// urid:map and urid:unmap. Audio runs at the input's rate in blocks of kBlockFrames; control ports
// start at their defaults, as hosts set them. Exit code 0 when everything held, 1 with the reason
// on stderr otherwise, 2 for a usage error.
//
// [SECTION] Host services
// [SECTION] Instances
// [SECTION] Presets
// [SECTION] State round trip
// [SECTION] Main

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPluginUri = "urn:nevikcode:nevikverb";
constexpr std::uint32_t kBlockFrames = 512;
constexpr std::uint32_t kAudioPorts = 4;  // in left, in right, out left, out right

//-----------------------------------------------------------------------------
// [SECTION] Host services
//-----------------------------------------------------------------------------

// urid:map and urid:unmap over a list of URIs (URID n is element n - 1).
struct UridTable {
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &Map};
    LV2_URID_Unmap unmap{this, &Unmap};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    const LV2_Feature* features[3] = {&mapFeature, &unmapFeature, nullptr};

    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        auto* self = static_cast<UridTable*>(handle);
        for (std::size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        self->uris.emplace_back(uri);
        return static_cast<LV2_URID>(self->uris.size());
    }
    static const char* Unmap(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        auto* self = static_cast<UridTable*>(handle);
        return urid >= 1 && urid <= self->uris.size() ? self->uris[urid - 1].c_str() : nullptr;
    }
};

struct Audio {
    double rate = 0;
    std::vector<float> channels[2];
};

bool ReadAudio(const char* path, Audio& audio) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    audio.rate = info.samplerate;
    for (int c = 0; c < 2; ++c) {
        audio.channels[c].resize(static_cast<std::size_t>(info.frames));
        for (sf_count_t f = 0; f < info.frames; ++f)
            audio.channels[c][f] = frames[f * info.channels + (c < info.channels ? c : 0)];
    }
    return true;
}

bool WriteAudio(const std::string& path, const Audio& audio) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const std::size_t count = audio.channels[0].size();
    std::vector<float> frames(count * 2);
    for (std::size_t f = 0; f < count; ++f) {
        frames[2 * f] = audio.channels[0][f];
        frames[2 * f + 1] = audio.channels[1][f];
    }
    const bool ok = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
    sf_close(file);
    return ok;
}

//-----------------------------------------------------------------------------
// [SECTION] Instances
//-----------------------------------------------------------------------------

struct World {
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridTable urids;

    LilvNode* inputPort = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    LilvNode* controlPort = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LV2_URID atomFloat = UridTable::Map(&urids, "http://lv2plug.in/ns/ext/atom#Float");

    World() {
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    ~World() {
        lilv_node_free(inputPort);
        lilv_node_free(controlPort);
        lilv_world_free(world);
    }
    bool IsControlInput(std::uint32_t index) const {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        return lilv_port_is_a(plugin, port, inputPort) && lilv_port_is_a(plugin, port, controlPort);
    }
};

// One instance with its port buffers: every control port of the plug-in (inputs and outputs) has a
// value here, set to the port's default; optional ports of other types stay unconnected.
struct Instance {
    World& world;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::string> symbols;
    float audio[kAudioPorts][kBlockFrames] = {};

    Instance(World& w, double rate) : world(w) {
        const std::uint32_t count = lilv_plugin_get_num_ports(w.plugin);
        controls.resize(count);
        std::vector<float> minimum(count), maximum(count);
        lilv_plugin_get_port_ranges_float(w.plugin, minimum.data(), maximum.data(), controls.data());
        instance = lilv_plugin_instantiate(w.plugin, rate, w.urids.features);
        for (std::uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
            symbols.emplace_back(lilv_node_as_string(lilv_port_get_symbol(w.plugin, port)));
            if (std::isnan(controls[i])) controls[i] = 0.0f;
            if (!instance) continue;
            if (i < kAudioPorts)
                lilv_instance_connect_port(instance, i, audio[i]);
            else if (symbols.back() != "time")
                lilv_instance_connect_port(instance, i, &controls[i]);
        }
        if (instance) lilv_instance_activate(instance);
    }
    ~Instance() {
        if (!instance) return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }

    // lilv's port value callbacks: ports by symbol, values as atom:Float.
    static void SetValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t) {
        auto* self = static_cast<Instance*>(user);
        for (std::size_t i = 0; i < self->symbols.size(); ++i)
            if (self->symbols[i] == symbol && size == sizeof(float)) std::memcpy(&self->controls[i], value, sizeof(float));
    }
    static const void* GetValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type) {
        auto* self = static_cast<Instance*>(user);
        *size = 0;
        *type = 0;
        for (std::size_t i = 0; i < self->symbols.size(); ++i) {
            if (self->symbols[i] != symbol || !self->world.IsControlInput(static_cast<std::uint32_t>(i))) continue;
            *size = sizeof(float);
            *type = self->world.atomFloat;
            return &self->controls[i];
        }
        return nullptr;
    }

    void Restore(const LilvState* state) {
        lilv_state_restore(state, instance, &SetValue, this, 0, world.urids.features);
    }

    Audio Render(const Audio& input) {
        Audio output;
        output.rate = input.rate;
        const std::size_t count = input.channels[0].size();
        for (auto& channel : output.channels) channel.resize(count);
        for (std::size_t done = 0; done < count;) {
            const std::uint32_t frames = static_cast<std::uint32_t>(std::min<std::size_t>(kBlockFrames, count - done));
            for (int c = 0; c < 2; ++c) std::memcpy(audio[c], &input.channels[c][done], frames * sizeof(float));
            lilv_instance_run(instance, frames);
            for (int c = 0; c < 2; ++c) std::memcpy(&output.channels[c][done], audio[2 + c], frames * sizeof(float));
            done += frames;
        }
        return output;
    }
};

//-----------------------------------------------------------------------------
// [SECTION] Presets
//-----------------------------------------------------------------------------

int RenderPresets(World& world, const Audio& input, const std::string& folder) {
    LilvNode* presetClass = lilv_new_uri(world.world, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(world.plugin, presetClass);
    lilv_node_free(presetClass);
    std::string list;
    int number = 0;
    int status = 0;
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(world.world, preset);
        LilvState* state = lilv_state_new_from_world(world.world, &world.urids.map, preset);
        Instance instance(world, input.rate);
        if (!state || !instance.instance) {
            std::fprintf(stderr, "%s: no state or no instance\n", lilv_node_as_uri(preset));
            status = 1;
        } else {
            instance.Restore(state);
            char name[32];
            std::snprintf(name, sizeof name, "%03d.wav", number++);
            if (!WriteAudio(folder + "/" + name, instance.Render(input))) status = 1;
            list += std::string(name) + "\t" + lilv_node_as_uri(preset) + "\n";
        }
        lilv_state_free(state);
    }
    lilv_nodes_free(presets);
    FILE* file = std::fopen((folder + "/presets.txt").c_str(), "w");
    if (!file) return 1;
    std::fputs(list.c_str(), file);
    std::fclose(file);
    std::printf("%d presets rendered\n", number);
    return status;
}

//-----------------------------------------------------------------------------
// [SECTION] State round trip
//-----------------------------------------------------------------------------
// 1. Instance A loads the preset, then gets port values other than the preset's (Lowcut, OutGain,
//    Wet, Freeze on) and runs one block of silence, which takes them in.
// 2. A's state goes through lilv as a host saves it (lilv_state_new_from_instance, Turtle text) and
//    comes back (lilv_state_new_from_string); a new instance B restores it.
// 3. B's state, saved again, is the same Turtle as A's: the same chunk, the same port values.
// 4. A and B, both reactivated so that they start from silence, render the input to the same
//    samples; an instance C that keeps its defaults renders something else (the state mattered).

std::string StateText(World& world, Instance& instance) {
    LilvState* state = lilv_state_new_from_instance(world.plugin, instance.instance, &world.urids.map, nullptr,
                                                    nullptr, nullptr, nullptr, &Instance::GetValue, &instance, 0,
                                                    world.urids.features);
    if (!state) return {};
    char* text = lilv_state_to_string(world.world, &world.urids.map, &world.urids.unmap, state,
                                      "urn:nevikcode:nevikverb:test-state", nullptr);
    std::string result = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return result;
}

void SetPort(Instance& instance, const char* symbol, float value) {
    for (std::size_t i = 0; i < instance.symbols.size(); ++i)
        if (instance.symbols[i] == symbol) instance.controls[i] = value;
}

void Restart(Instance& instance) {
    lilv_instance_deactivate(instance.instance);
    lilv_instance_activate(instance.instance);
}

int StateRoundTrip(World& world, const char* presetUri, const Audio& input) {
    LilvNode* preset = lilv_new_uri(world.world, presetUri);
    lilv_world_load_resource(world.world, preset);
    LilvState* presetState = lilv_state_new_from_world(world.world, &world.urids.map, preset);
    lilv_node_free(preset);
    if (!presetState) {
        std::fprintf(stderr, "%s: no such preset\n", presetUri);
        return 1;
    }
    Instance a(world, input.rate);
    a.Restore(presetState);
    lilv_state_free(presetState);
    SetPort(a, "lowcut", 180.0f);
    SetPort(a, "outgain", -4.5f);
    SetPort(a, "wet", 61.0f);
    SetPort(a, "freeze", 1.0f);
    Audio silence;
    silence.rate = input.rate;
    for (auto& channel : silence.channels) channel.assign(kBlockFrames, 0.0f);
    a.Render(silence);

    const std::string saved = StateText(world, a);
    LilvState* loaded = lilv_state_new_from_string(world.world, &world.urids.map, saved.c_str());
    if (saved.empty() || !loaded) {
        std::fprintf(stderr, "the state could not be saved or read back:\n%s\n", saved.c_str());
        return 1;
    }
    Instance b(world, input.rate);
    b.Restore(loaded);
    lilv_state_free(loaded);
    const std::string again = StateText(world, b);
    int status = 0;
    if (again != saved) {
        std::fprintf(stderr, "the restored instance saves another state:\n--- saved\n%s\n--- restored\n%s\n", saved.c_str(),
                     again.c_str());
        status = 1;
    }

    Restart(a);
    Restart(b);
    const Audio fromA = a.Render(input);
    const Audio fromB = b.Render(input);
    Instance c(world, input.rate);
    const Audio fromDefaults = c.Render(input);
    if (fromA.channels[0] != fromB.channels[0] || fromA.channels[1] != fromB.channels[1]) {
        std::fprintf(stderr, "the restored instance renders other samples than the saved one\n");
        status = 1;
    }
    if (fromA.channels[0] == fromDefaults.channels[0] && fromA.channels[1] == fromDefaults.channels[1]) {
        std::fprintf(stderr, "the saved instance renders what an instance with the defaults renders\n");
        status = 1;
    }
    if (status == 0) std::printf("state of %zu bytes of Turtle restored exactly; renders equal\n", saved.size());
    return status;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Main
//-----------------------------------------------------------------------------

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "presets" && argc == 4) || (command == "state" && argc == 3))) {
        std::fprintf(stderr, "usage: lilv_host presets IN.wav OUT_DIR\n       lilv_host state PRESET_URI\n");
        return 2;
    }
    World world;
    if (!world.plugin) {
        std::fprintf(stderr, "lilv finds no %s in LV2_PATH\n", kPluginUri);
        return 1;
    }
    Audio input;
    if (command == "presets") return ReadAudio(argv[2], input) ? RenderPresets(world, input, argv[3]) : 1;
    input.rate = 48000;
    for (auto& channel : input.channels) channel.assign(48000, 0.0f);
    input.channels[0][0] = 1.0f;
    std::uint32_t noise = 12345;
    for (std::size_t i = 12000; i < 24000; ++i)
        for (auto& channel : input.channels) {
            noise = noise * 1664525u + 1013904223u;
            channel[i] = static_cast<float>(noise >> 8) / 16777216.0f * 0.5f - 0.25f;
        }
    return StateRoundTrip(world, argv[2], input);
}
