#pragma once
// The settings of a panel program as a plain key/value store, so that core code reads and writes them without the
// platform: QSettings("Kezo", <program>) in user scope in the programs, a map in tests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSettings;

namespace kezo {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> value(const std::string& key) const = 0; // absent: nullopt
    virtual void setValue(const std::string& key, const std::string& value) = 0;
    // Binary values (a registry REG_BINARY); a store without its own form keeps them as text values.
    virtual std::optional<std::string> bytes(const std::string& key) const { return value(key); }
    virtual void setBytes(const std::string& key, const std::string& bytes) { setValue(key, bytes); }
    // The same key in machine scope is deleted before a program writes its settings (where it can be).
    virtual void removeMachineKey() {}
};

// QSettings("Kezo", program) in user scope, or any QSettings given.
class QSettingsStore : public SettingsStore {
public:
    explicit QSettingsStore(std::string_view program);
    explicit QSettingsStore(QSettings& settings);
    ~QSettingsStore() override;
    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& value) override;
    std::optional<std::string> bytes(const std::string& key) const override;
    void setBytes(const std::string& key, const std::string& bytes) override;
    // Only for the program's own settings, and only where the machine-scope file may be written.
    void removeMachineKey() override;

private:
    std::string m_program;
    std::unique_ptr<QSettings> m_own;
    QSettings* m_settings;
};

// An unsigned integer value; absent or not a number gives `fallback`.
unsigned settingsNumber(const SettingsStore& store, const std::string& key, unsigned fallback = 0);

// The first `size` bytes of a file (a .tbk or .230 code table named in the settings). Nullopt when the file cannot
// be read or is shorter.
std::optional<std::string> readFilePrefix(const std::string& path, size_t size);

} // namespace kezo
