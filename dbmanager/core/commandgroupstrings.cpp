/*
 * Supplies the message texts of the command groups by number. cgText looks in the table kept here
 * first and turns to nlText, the named lists' lookup, for a number the table does not hold, so a
 * number known to both gets the text from here. cgFormat goes through the same lookup and hands
 * the text found, with its argument, to formatMsg.
 */
#include "dbmanager/core/commandgroupstrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid after the call and later lookups use the same table.
    static const StringTable table{
        {202, "Command groups"},
        {231, "Command groups reading"},
        {549, "(row $)"},
        // The events (the editor's tabs)
        {1800, "Arrival"},
        {1801, "Next 2"},
        {1802, "Blind"},
        {1803, "Ingoing of blind"},
        {1804, "Next 1"},
        {1805, "Terminal"},
        {1806, "On demand 2"},
        {1807, "On demand 1"},
        {1808, "Before arrival"},
        {1809, "Before terminal"},
        // The table, its section and text files
        {1810, "Command group is already used in routes.|It can't be deleted!"},
        {1811, "Really delete command group $ ?"},
        {1812, "Standard command group can't be renumbered."},
        {1813, "Command group is already used in routes.|Its number can't be changed!"},
        {1814, "Command group number error"},
        {1815, "Command group number $ aldeady exists!|Owerwrite it?"},
        {1816, "Command group name '$' is already used.|Still insert?"},
        {1817, "Unknown event code"},
        {1818, "Command groups saving"},
        {1819, "Really delete all command groups?"},
        {1820, "Command group is too long"},
        // The editor
        {1830, "First command group"},
        {1831, "Previous command group"},
        {1832, "Next command group"},
        {1833, "Last command group"},
        {1834, "Insert other command group"},
        {1835, "Cancel command group"},
        {1836, "Edit command group"},
        {1837, "Post editing command group"},
        {1840, "Delete &one command group"},
        {1841, "Delete &all command groups"},
        {1842, "Insert &new command group"},
        // Texts of this implementation
        {1821, "takes $ bytes, an event holds 255: Continue writes the first 255"},
        {1890, "(number $)"},
    };
    return table;
}

} // namespace

const std::string& cgText(int number)
{
    const StringTable& own = ownTexts();
    // The check comes first: 1811 is answered from the own table, while a number missing there is
    // passed on to nlText unchanged.
    return own.contains(number) ? own.text(number) : nlText(number);
}

std::string cgFormat(int number, std::string_view argument)
{
    return formatMsg(cgText(number), argument);
}

} // namespace kezo::dkezo
