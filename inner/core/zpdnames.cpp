/*
 * Connects the shared reader of data set names to an ItemImporter. Both import functions build a
 * profile (texts, number limit, decoding) and a target that forwards the reader's events to the
 * importer; one starts from a file path, the other from bytes in memory.
 */
#include "inner/core/zpdnames.h"

#include "inner/core/strings.h"

namespace kezo::inner {

namespace {

// Holds just a reference, so the importer must outlive the target; here both live for the length
// of one import call.
class ImporterTarget : public DataSetNamesTarget {
public:
    explicit ImporterTarget(ItemImporter& importer) : m_importer(importer) {}
    void beginImport() override { m_importer.startImport(); }
    void clearList() override { m_importer.list().clear(); }
    bool confirmReplace(const std::string& key) override { return m_importer.confirmReplace(key, true); }
    void addName(const std::string& key, const std::string& name) override
    {
        m_importer.addImported(key, name, "", "");
    }

private:
    ItemImporter& m_importer;
};

} // namespace

DataSetNamesProfile dataSetNamesProfile(ItemImporter& importer)
{
    DataSetNamesProfile p;
    p.strings = &strings();
    p.loadingZpf = 296; // "Načítání ZPF"
    p.loadingZpd = 297; // "Načítání ZPD"
    p.maxNumber = importer.spec().maxNumber(importer.db());
    const PanelDatabase* db = &importer.db();
    // The pointer is captured by value because the profile outlives this function; the database
    // must outlive the profile. The second argument is not used.
    p.decode = [db](uint8_t code, bool) { return db->TbkDecode(code); };
    return p;
}

bool ImportDatabaseExport(const std::string& path, DataSetNames kind, bool append, ItemImporter& importer)
{
    ImporterTarget target(importer);
    return importDataSetNamesFile(path, kind, append, dataSetNamesProfile(importer), target, importer.asker(),
                                  importer.host());
}

bool importDataSetBytes(std::string_view bytes, bool zpf, DataSetNames kind, bool append, ItemImporter& importer)
{
    ImporterTarget target(importer);
    return importDataSetNames(bytes, zpf, kind, append, dataSetNamesProfile(importer), target, importer.asker(),
                              importer.host());
}

} // namespace kezo::inner
