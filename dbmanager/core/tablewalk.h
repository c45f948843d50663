#pragma once
// While an operation walks a table its windows are detached; at the end the table is reread, the record that
// was current is made current again and the windows attached (a walk that wrote nothing keeps the order it has).
// Runs also when the operation raises.
#include "dbmanager/core/dataset.h"

namespace kezo::dkezo {

class TableWalk {
public:
    explicit TableWalk(Table& t) : m_t(t), m_mark(t.bookmark()), m_writes(t.writeCount()) { m_t.disableControls(); }
    ~TableWalk()
    {
        try {
            if (m_t.isEditing())
                m_t.cancel();
            if (m_t.isOpen()) {
                if (m_t.writeCount() != m_writes)
                    m_t.refresh();
                if (m_mark == 0 || !m_t.gotoBookmark(m_mark))
                    m_t.first();
            }
        } catch (...) {
        }
        m_t.enableControls();
    }
    TableWalk(const TableWalk&) = delete;
    TableWalk& operator=(const TableWalk&) = delete;

private:
    Table& m_t;
    qint64 m_mark;
    uint64_t m_writes;
};

} // namespace kezo::dkezo
