#include "loader/ui/fmkzloader.h"

TfmKZLoader::TfmKZLoader(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmKZLoader"));
    setWindowTitle(QStringLiteral("KZLoader 3.65"));
    resize(800, 600);
}
