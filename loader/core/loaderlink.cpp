/*
 * Builds the chain of link objects and supplies the operations that are more than a plain forward
 * to it. Loads, erases, flash reads and the memory report go to the functions in `flash` when they
 * are set, and otherwise to a fallback answer. Progress text and closing go straight to the
 * progress window.
 */
#include "loader/core/loaderlink.h"

namespace kzloader {

namespace {
const char* const NotAvailable = "Tato funkce nebyla pro vybrané zařízení implementována";
constexpr int NotLoaded = 255;   // any code without its own text reads "Chyba nahrávání"
}

LinkBackend::LinkBackend(DeviceTables& tables, kezo::loader::Prompts& prompts, kezo::loader::Progress& progress,
                         kezo::loader::Sleeper& sleeper)
    : m_prompts(prompts), m_progress(progress)
{
    // The order matters: the later objects are built on dereferenced earlier ones, from the port
    // through the frames to the device link, which serves both adapters.
    m_port = std::make_unique<kezo::loader::QtSerialLink>();
    m_com = std::make_unique<kezo::loader::ComLink>(*m_port, prompts);
    m_link = std::make_unique<kezo::loader::DeviceLink>(*m_com, tables, prompts, progress, sleeper);
    m_scan = std::make_unique<kezo::loader::DeviceScanLink>(*m_link);
    m_status = std::make_unique<kezo::loader::DeviceStatusLink>(*m_link);
}

LinkBackend::~LinkBackend() = default;

int LinkBackend::loadFileIntoPanel(int address, const QString& path, FileWhat what)
{
    // An empty std::function would throw when called, hence the test.
    if (flash.loadFile)
        return flash.loadFile(address, path, what);
    return NotLoaded;
}

int LinkBackend::erasePanelFlash(int address, int memory)
{
    if (flash.erase)
        return flash.erase(address, memory);
    m_prompts.error(NotAvailable);
    return NotLoaded;
}

void LinkBackend::progressText(const QString& text)
{
    m_progress.setInfoText(text.toStdString());
}

void LinkBackend::closeProgress()
{
    m_progress.close();
}

int LinkBackend::readFlashImage(int address)
{
    if (flash.readFlash)
        return flash.readFlash(address);
    // Unlike an erase, an unset read ends with an information box and result 0, so the caller sees
    // no failure code.
    m_prompts.info(NotAvailable);
    return 0;
}

void LinkBackend::showMemoryInfo()
{
    if (flash.memoryInfo)
        flash.memoryInfo();
    else
        m_prompts.info(NotAvailable);
}

} // namespace kzloader
