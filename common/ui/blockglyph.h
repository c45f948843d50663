#pragma once
// The picture of the block button of the outer-family text editors: a bar on the side the block symbol stands and
// an arrow pointing to it.
#include <QIcon>

QIcon blockGlyphIcon(bool toLeft);
