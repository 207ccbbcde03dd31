// lv2_ports.cpp: the LV2 control ports as views of the host parameters (see lv2_ports.h).

#include "lv2/lv2_ports.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace nevik {

namespace {

Lv2Unit UnitOf(const char* label) {
    if (std::strcmp(label, "%") == 0) return Lv2Unit::kPercent;
    if (std::strcmp(label, "s") == 0) return Lv2Unit::kSeconds;
    if (std::strcmp(label, "Hz") == 0) return Lv2Unit::kHertz;
    if (std::strcmp(label, "dB") == 0) return Lv2Unit::kDecibels;
    return Lv2Unit::kNone;  // factors ("x"), switches, the ratio
}

}  // namespace

Lv2ControlPort DescribeLv2ControlPort(std::int32_t index) {
    ParamInfo info;
    DescribeHostParam(index, info);
    Lv2ControlPort port{};
    SetParamText(port.name, sizeof port.name, info.name);
    SetParamText(port.comment, sizeof port.comment, info.longLabel);
    for (std::size_t i = 0; port.name[i] != '\0'; ++i)
        port.symbol[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(port.name[i])));
    port.toggled = info.IsSwitch();
    port.zeroIsOff = info.zeroIsOff != 0;
    if (index == kHostParamTimeBase) {  // the host's 0..1: see lv2_ports.h
        port.minimum = 0.0f;
        port.maximum = 1.0f;
        return port;
    }
    port.minimum = port.zeroIsOff ? 0.0f : info.minimum;
    port.maximum = info.maximum;
    port.unit = UnitOf(info.unitLabel);
    port.logarithmic = (info.kind == kMapLog || info.kind == kMapLogZeroStop) && !port.zeroIsOff;
    return port;
}

float Lv2PortValue(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass) {
    const ParamInfo now = HostParamNow(index, record, freeze, bypass);
    if (index == kHostParamTimeBase) return now.normalized;
    const Lv2ControlPort port = DescribeLv2ControlPort(index);
    // A program may hold a value beyond the host range (the editor's boxes reach further); the
    // port shows the nearest end, which maps to the same host value.
    return std::fmin(std::fmax(now.value, port.minimum), port.maximum);
}

float Lv2PortNormalized(std::int32_t index, float portValue) {
    if (index == kHostParamTimeBase) return std::fmin(std::fmax(portValue, 0.0f), 1.0f);  // NaN: 0
    ParamInfo info;
    DescribeHostParam(index, info);
    return info.ToNormalized(portValue);
}

float Lv2PortFromNormalized(std::int32_t index, float normalized) {
    if (index == kHostParamTimeBase) return normalized;
    ParamInfo info;
    DescribeHostParam(index, info);
    return info.FromNormalized(normalized);
}

bool Lv2PortMatches(std::int32_t index, float portValue, float currentNormalized) {
    return std::fabs(Lv2PortNormalized(index, portValue) - currentNormalized) <= kLv2PortTolerance;
}

}  // namespace nevik
