// lv2_ui_host.cpp: a small LV2 host with an X11 window of its own, for the test of the plug-in's UI.
//
//   lv2_ui_host [--seconds S] [--steps WxH,...] [--probe X,Y]... [--click X,Y]... [--port SYMBOL]...
//
// Finds the plug-in through lilv (LV2_PATH), makes an instance and runs it, then opens the
// plug-in's X11 UI embedded in a top-level window of ours as LV2 hosts do: the UI's own binary,
// with ui:parent (our window), instance-access (the instance), ui:resize (we resize our window to
// what it asks) and urid:map; its idle interface called every 10 ms, audio blocks run between.
// --steps resizes our window through the sizes right after the UI is made, before any idle call,
// as GTK hosts size the socket the UI is in (suil: 200 x 200, then the UI's size).
// Clicks go through XTest. Reports, one line each:
//
//   ui: 1                         the UI was made (0: refused)
//   widget: 1                     it handed over a child window of ours
//   ui-size: W H                  the last size it asked for
//   drawn: 1                      our window shows at least kDrawnColours colours after S seconds
//                                 (0: blank, or a single backdrop)
//   pixel.before.X,Y: R G B       each probe then
//   pixel.after.X,Y: R G B        each probe after the clicks and S more seconds
//   ports-written: N              control ports the UI wrote (how it keeps the host's ports in step)
//   port.SYMBOL: V                each --port: the host's value of that port at the end
//   closed: 1                     the UI and the instance are gone, the window destroyed
//
// Exit code 0 when the plug-in and its UI were found, 1 otherwise.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kPluginUri = "urn:nevikcode:nevikverb";
constexpr std::uint32_t kBlockFrames = 256;
constexpr std::size_t kDrawnColours = 16;

struct Point {
    int x = 0, y = 0;
};

bool ParsePoint(const char* text, Point& point) { return std::sscanf(text, "%d,%d", &point.x, &point.y) == 2; }

struct Host {
    Display* display = nullptr;
    Window frame = 0;
    int width = 640, height = 320;
    std::vector<float> controls;
    std::set<std::uint32_t> written;
    std::vector<std::string> uris;
};

LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = static_cast<Host*>(handle)->uris;
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

int Resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* host = static_cast<Host*>(handle);
    host->width = width;
    host->height = height;
    XResizeWindow(host->display, host->frame, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return 0;
}

void Write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
           const void* buffer) {
    auto* host = static_cast<Host*>(controller);
    if (protocol != 0 || size != sizeof(float) || port >= host->controls.size()) return;
    std::memcpy(&host->controls[port], buffer, sizeof(float));
    host->written.insert(port);
}

// Our window's pixels at the points, and the number of distinct colours in it.
void Look(Host& host, const std::vector<Point>& probes, const char* when, bool countColours) {
    XImage* image = XGetImage(host.display, host.frame, 0, 0, static_cast<unsigned>(host.width),
                              static_cast<unsigned>(host.height), AllPlanes, ZPixmap);
    if (!image) {
        std::printf("screenshot: 0\n");
        return;
    }
    if (countColours) {
        std::set<unsigned long> colours;
        for (int y = 0; y < host.height && colours.size() < kDrawnColours; ++y)
            for (int x = 0; x < host.width; ++x) colours.insert(XGetPixel(image, x, y));
        std::printf("drawn: %d\n", colours.size() >= kDrawnColours ? 1 : 0);
    }
    for (const Point& p : probes) {
        const unsigned long pixel = p.x < host.width && p.y < host.height ? XGetPixel(image, p.x, p.y) : 0;
        std::printf("pixel.%s.%d,%d: %lu %lu %lu\n", when, p.x, p.y, (pixel >> 16) & 255, (pixel >> 8) & 255,
                    pixel & 255);
    }
    XDestroyImage(image);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 1.0;
    std::vector<Point> probes, clicks, steps;
    std::vector<std::string> reported;
    for (int i = 1; i < argc; ++i) {
        Point point;
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--probe") == 0 && i + 1 < argc && ParsePoint(argv[++i], point)) {
            probes.push_back(point);
        } else if (std::strcmp(argv[i], "--click") == 0 && i + 1 < argc && ParsePoint(argv[++i], point)) {
            clicks.push_back(point);
        } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            reported.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            for (const char* at = argv[++i]; at != nullptr; at = std::strchr(at, ',') ? std::strchr(at, ',') + 1 : nullptr)
                if (std::sscanf(at, "%dx%d", &point.x, &point.y) == 2) steps.push_back(point);
        } else {
            std::fprintf(stderr, "usage: lv2_ui_host [--seconds S] [--steps WxH,...] [--probe X,Y]... [--click X,Y]... [--port SYMBOL]...\n");
            return 2;
        }
    }

    Host host;
    host.display = XOpenDisplay(nullptr);
    if (!host.display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* pluginUri = lilv_new_uri(world, kPluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    LilvUIs* uis = plugin ? lilv_plugin_get_uis(plugin) : nullptr;
    const LilvUI* ui = uis && lilv_uis_size(uis) > 0 ? lilv_uis_get(uis, lilv_uis_begin(uis)) : nullptr;
    if (!ui) {
        std::fprintf(stderr, "lilv finds no %s with a UI in LV2_PATH\n", kPluginUri);
        return 1;
    }

    // The instance, its ports at their defaults, running.
    LV2_URID_Map map{&host, Map};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* pluginFeatures[] = {&mapFeature, nullptr};
    const std::uint32_t portCount = lilv_plugin_get_num_ports(plugin);
    host.controls.assign(portCount, 0.0f);
    std::vector<float> minimum(portCount), maximum(portCount), defaults(portCount);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, pluginFeatures);
    if (!instance) {
        std::fprintf(stderr, "the plug-in did not instantiate\n");
        return 1;
    }
    static float audio[4][kBlockFrames];
    for (std::uint32_t i = 0; i < portCount; ++i) {
        if (i < 4) {
            lilv_instance_connect_port(instance, i, audio[i]);
        } else if (!std::isnan(defaults[i])) {
            host.controls[i] = defaults[i];
            lilv_instance_connect_port(instance, i, &host.controls[i]);
        }
    }
    lilv_instance_activate(instance);

    // Our window, and the UI in it.
    host.frame = XCreateSimpleWindow(host.display, DefaultRootWindow(host.display), 0, 0,
                                     static_cast<unsigned>(host.width), static_cast<unsigned>(host.height), 0, 0,
                                     0x102030);
    XSelectInput(host.display, host.frame, StructureNotifyMask);
    XMapWindow(host.display, host.frame);
    XSync(host.display, False);

    const char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    void* module = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    using UiEntry = const LV2UI_Descriptor* (*)(std::uint32_t);
    auto entry = module ? reinterpret_cast<UiEntry>(dlsym(module, "lv2ui_descriptor")) : nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    for (std::uint32_t i = 0; entry && (descriptor = entry(i)) != nullptr; ++i)
        if (std::strcmp(descriptor->URI, lilv_node_as_uri(lilv_ui_get_uri(ui))) == 0) break;
    if (!descriptor) {
        std::fprintf(stderr, "%s: no lv2ui_descriptor for the UI (%s)\n", binary, dlerror());
        return 1;
    }
    LV2UI_Resize resize{&host, Resize};
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.frame))};
    LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature* uiFeatures[] = {&parentFeature, &instanceFeature, &resizeFeature, &mapFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = descriptor->instantiate(descriptor, kPluginUri, lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)),
                                                  Write, &host, &widget, uiFeatures);
    std::printf("ui: %d\nwidget: %d\nui-size: %d %d\n", handle ? 1 : 0, widget ? 1 : 0, host.width, host.height);
    for (const Point& step : steps) {
        host.width = step.x;
        host.height = step.y;
        XResizeWindow(host.display, host.frame, static_cast<unsigned>(step.x), static_cast<unsigned>(step.y));
        XSync(host.display, False);
    }
    const auto* idle = handle ? static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface))
                              : nullptr;

    auto pump = [&](double duration) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(duration);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(host.display)) {
                XEvent event;
                XNextEvent(host.display, &event);
            }
            if (idle) idle->idle(handle);
            lilv_instance_run(instance, kBlockFrames);
            XSync(host.display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    if (handle) {
        pump(seconds);
        Look(host, probes, "before", true);
        for (const Point& click : clicks) {
            int rootX = 0, rootY = 0;
            Window child = 0;
            XTranslateCoordinates(host.display, host.frame, DefaultRootWindow(host.display), click.x, click.y, &rootX,
                                  &rootY, &child);
            XTestFakeMotionEvent(host.display, DefaultScreen(host.display), rootX, rootY, CurrentTime);
            pump(0.1);
            XTestFakeButtonEvent(host.display, 1, True, CurrentTime);
            pump(0.1);
            XTestFakeButtonEvent(host.display, 1, False, CurrentTime);
            pump(0.1);
        }
        pump(seconds);
        Look(host, probes, "after", false);
        std::size_t controlsWritten = 0;
        for (std::uint32_t port : host.written) controlsWritten += port >= 4 ? 1 : 0;
        std::printf("ports-written: %zu\n", controlsWritten);
        for (const std::string& symbol : reported) {
            LilvNode* node = lilv_new_string(world, symbol.c_str());
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, node);
            lilv_node_free(node);
            if (port) std::printf("port.%s: %g\n", symbol.c_str(), static_cast<double>(host.controls[lilv_port_get_index(plugin, port)]));
        }
        descriptor->cleanup(handle);
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    XDestroyWindow(host.display, host.frame);
    XCloseDisplay(host.display);
    dlclose(module);
    lilv_free(const_cast<char*>(binary));
    lilv_uis_free(uis);
    lilv_node_free(pluginUri);
    lilv_world_free(world);
    std::printf("closed: 1\n");
    return handle ? 0 : 1;
}
