// Runs SELECT statements whose parameters are doubles given as text, in a
// database of the embedded engine (FIREBIRD names the root), and prints for
// each its first column or its error. isql cannot bind parameters, and only
// a parameter brings an infinity or NaN into SQL: the engine refuses to make
// one itself.
//
//   call_with_doubles DATABASE < LINES
//
// Each line of input is a statement, a tab and its parameters separated by
// blanks (a number, inf, -inf or nan); every parameter must be a DOUBLE
// PRECISION. Each line of output is the statement's first column as text,
// <null>, or "! ", the SQLSTATE and the error's first two messages, which
// name the code the engine raised, not the context it adds.
#include <firebird/Interface.h>
#include <ibase.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

double parse_double(const std::string& word)
{
    if (word == "inf") return std::numeric_limits<double>::infinity();
    if (word == "-inf") return -std::numeric_limits<double>::infinity();
    if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
    return std::strtod(word.c_str(), nullptr);
}

std::string error_text(IUtil* util, const IStatus* status)
{
    char text[1024];
    util->formatStatus(text, sizeof text, const_cast<IStatus*>(status));
    char state[6];
    fb_sqlstate(state, status->getErrors());
    std::string all(text);
    // The first two lines: the error and what it is about.
    std::size_t end = all.find('\n');
    if (end != std::string::npos) end = all.find('\n', end + 1);
    std::string first = all.substr(0, end);
    for (char& c : first)
        if (c == '\n') c = ' ';
    return std::string("! ") + state + ' ' + first;
}

template <typename T>
T read(const unsigned char* block, unsigned offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

std::string column_text(ThrowStatusWrapper* st, IMessageMetadata* m, const unsigned char* row)
{
    if (read<ISC_SHORT>(row, m->getNullOffset(st, 0)) != 0) return "<null>";
    const unsigned offset = m->getOffset(st, 0);
    char text[64];
    switch (m->getType(st, 0) & ~1u) {
    case SQL_DOUBLE:
        std::snprintf(text, sizeof text, "%.17g", read<double>(row, offset));
        return text;
    case SQL_LONG:
        return std::to_string(read<ISC_LONG>(row, offset));
    case SQL_VARYING:
        return std::string(reinterpret_cast<const char*>(row + offset + 2),
                           read<ISC_USHORT>(row, offset));
    default:
        return "(a column of another type)";
    }
}

// Binds the values into the statement's parameters.
std::string bind(ThrowStatusWrapper* st, IMessageMetadata* in, const std::vector<double>& values,
                 std::vector<unsigned char>& row)
{
    if (in->getCount(st) != values.size()) return "(parameter count differs)";
    row.assign(in->getMessageLength(st), 0);
    for (unsigned i = 0; i < values.size(); ++i) {
        if ((in->getType(st, i) & ~1u) != SQL_DOUBLE) return "(a parameter not DOUBLE PRECISION)";
        std::memcpy(row.data() + in->getOffset(st, i), &values[i], sizeof(double));
    }
    return {};
}

std::string run(ThrowStatusWrapper* st, IUtil* util, IAttachment* attachment,
                ITransaction* transaction, const std::string& sql,
                const std::vector<double>& values)
{
    IStatement* statement = nullptr;
    IMessageMetadata* in = nullptr;
    IMessageMetadata* out = nullptr;
    IResultSet* cursor = nullptr;
    std::string answer;
    try {
        statement = attachment->prepare(st, transaction, 0, sql.c_str(), SQL_DIALECT_V6,
                                        IStatement::PREPARE_PREFETCH_METADATA);
        in = statement->getInputMetadata(st);
        out = statement->getOutputMetadata(st);
        std::vector<unsigned char> in_row;
        answer = bind(st, in, values, in_row);
        if (answer.empty()) {
            std::vector<unsigned char> out_row(out->getMessageLength(st));
            cursor = statement->openCursor(st, transaction, in, in_row.data(), out, 0);
            answer = cursor->fetchNext(st, out_row.data()) == IStatus::RESULT_OK
                         ? column_text(st, out, out_row.data())
                         : "(no row)";
            cursor->close(st);
            cursor = nullptr;
        }
    } catch (const FbException& e) {
        answer = error_text(util, e.getStatus());
    }
    if (cursor != nullptr) cursor->release();
    if (out != nullptr) out->release();
    if (in != nullptr) in->release();
    if (statement != nullptr) statement->release();
    return answer;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: call_with_doubles DATABASE < LINES\n";
        return 2;
    }
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    try {
        IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        IAttachment* attachment = provider->attachDatabase(
            &status, argv[1], dpb->getBufferLength(&status), dpb->getBuffer(&status));
        dpb->dispose();
        ITransaction* transaction = attachment->startTransaction(&status, 0, nullptr);
        std::string line;
        while (std::getline(std::cin, line)) {
            const std::size_t tab = line.find('\t');
            std::vector<double> values;
            std::istringstream words(tab == std::string::npos ? "" : line.substr(tab + 1));
            for (std::string word; words >> word;) values.push_back(parse_double(word));
            std::cout << run(&status, util, attachment, transaction, line.substr(0, tab), values)
                      << '\n';
        }
        transaction->rollback(&status);
        attachment->detach(&status);
    } catch (const FbException& e) {
        std::cerr << error_text(util, e.getStatus()) << '\n';
        return 1;
    }
    provider->release();
    status.dispose();
    return 0;
}
