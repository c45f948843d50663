#pragma once
// A settings store over a map: what a program wrote, and what a test wants it to read.
#include "common/core/settingsstore.h"

#include <map>
#include <string>

namespace kezo::test {

struct MapStore : SettingsStore {
    std::map<std::string, std::string> values;
    std::optional<std::string> value(const std::string& key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    void setValue(const std::string& key, const std::string& value) override { values[key] = value; }
    void removeMachineKey() override { machineKeyRemoved = true; }
    bool machineKeyRemoved = false;
};

} // namespace kezo::test
