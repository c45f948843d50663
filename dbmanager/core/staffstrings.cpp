/*
 * Holds the English texts of the staff tables and finds a text by its number. Lookups try the
 * table here and pass a number it lacks on to the named lists' lookup, so callers need not know
 * which table owns a text. Formatting goes through the same lookup and then puts one argument into
 * the text found.
 */
#include "dbmanager/core/staffstrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

// The table is built at the first call and then kept, so it does not depend on the order in which
// static objects of different source files are set up.
const StringTable& ownTexts()
{
    // The numbers are the contract with the callers: staffops.cpp names them in its Member rows
    // and at its messages, so renumbering an entry means changing both places. A number entered
    // here also hides the same number of the named lists for callers of stText.
    static const StringTable table{
        {59, "Delete &one instector"},
        {60, "Delete &all inspectors"},
        {61, "Insert &new inspector"},
        {63, "Delete &one serviceman"},
        {64, "Delete &all sevicemen"},
        {65, "Insert &new serviceman"},
        {67, "Delete &one driver"},
        {68, "Delete &all drivers"},
        {69, "Insert &new driver"},
        {89, "Find &key"},
        {349, "Firs instector"},
        {350, "Previous inspector"},
        {351, "Next inspector"},
        {352, "Last inspector"},
        {353, "Insert other inspector"},
        {354, "Cancel inspector"},
        {355, "Edit inspector"},
        {356, "Post editing inspector"},
        {357, "First serviceman"},
        {358, "Previous serviceman"},
        {359, "Next serviceman"},
        {360, "Last serviceman"},
        {361, "Insert other serviceman"},
        {362, "Cancel serviceman"},
        {363, "Edit serviceman"},
        {364, "Post editing serviceman"},
        {365, "First driver"},
        {366, "Previous driver"},
        {367, "Next driver"},
        {368, "Last driver"},
        {369, "Insert other driver"},
        {370, "Cancel driver"},
        {371, "Edit driver"},
        {372, "Post editing driver"},
        {418, "Inspector number:"},
        {419, "Key:"},
        {424, "Serviceman number:"},
        {425, "Driver number:"},
        {636, "Really delete inspector $ ?"},
        {637, "Really delete all inspectors?"},
        {638, "Inspector number $ already exists!"},
        {639, "Key number $ already exists!"},
        {640, "Inspectors saving"},
        {646, "Drivers saving"},
        {647, "Servicemen saving"},
        {648, "Really delete driver $ ?"},
        {649, "Really delete serviceman $ ?"},
        {652, "Really delete all drivers?"},
        {653, "Really delete all servicemen?"},
        {666, "Dallas key number error"},
        {667, "Serviceman number error"},
        {668, "Inspector number error"},
        {669, "Driver number error"},
        {670, "Serviceman with Dallas key number $ already exists!"},
        {671, "Inspextor with Dallas key number $ already exists!"},
        {672, "Driver with Dallas key number $ already exists!"},
        {673, "Serviceman number $ is already used.|Still insert?"},
        {674, "Inspector number $ is already used.|Still insert?"},
        {675, "Driver number $ is already used.|Still insert?"},
        {682, "Inspextor with number $ already exists!"},
        // Texts of this implementation
        {1430, "No infra number is left: the inspectors hold the last one (00000000FFFF). The inspector was not "
               "added."},
        {1431, "File $: the staff section is damaged (it ends inside a record or has no end mark)."},
        {1432, "Key number $ holds a number that no file can hold; nothing was written:"},
        {1433, "Key number $ holds a number that the table cannot hold:"},
    };
    return table;
}

} // namespace

const std::string& stText(int number)
{
    const StringTable& own = ownTexts();
    // The contains test is what lets shared texts through: the answers 109 and 110 of the number
    // question are not in the table above and come from nlText.
    return own.contains(number) ? own.text(number) : nlText(number);
}

// Takes a single argument, so a text with two different values to show needs another way;
// staffops.cpp appends the second one after a "\r".
std::string stFormat(int number, std::string_view argument)
{
    // stFormat(636, "0012") gives "Really delete inspector 0012 ?". The argument is inserted as
    // text, so leading zeros have to be in it already, as staffNumberText provides them.
    return formatMsg(stText(number), argument);
}

} // namespace kezo::dkezo
