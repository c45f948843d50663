/*
 * Holds a working copy of the options: load fills it, choose and clear edit it, and nothing
 * reaches the caller's values until apply.
 */
#include "inner/core/volby.h"


namespace kezo::inner {

void VolbyModel::load(const VolbyValues& v)
{
    path = v.tbkPath;
    buffer = v.tbkTable;
    equivalents = v.equivalents;
    saveWithoutConfirm = v.saveWithoutConfirm;
}

KonfMsg VolbyModel::choose(const QString& file)
{
    TbkBytes read{};
    KonfMsg m = readTbkFile(file, read);
    if (m.any())
        return m;
    buffer = read;
    path = file;
    return {};
}

// The buffer keeps its bytes, but apply ignores them while the path is empty.
void VolbyModel::clear() { path.clear(); }

void VolbyModel::apply(VolbyValues& v) const
{
    v.tbkPath = path;
    if (!path.isEmpty())
        v.tbkTable = buffer;
    v.equivalents = equivalents;
    v.saveWithoutConfirm = saveWithoutConfirm;
}

} // namespace kezo::inner
