// A stand-in for the server's external-routine engine, built alike for Linux
// (libzbUdr.so) and for Windows (zbUdr.dll), where there is no Firebird
// client library to lend its objects: the statuses, the master, the metadata
// builders and message metadata, the plugin that collects the module's
// routines and the routines' metadata are this file's own, on the interface
// templates of Firebird's headers. It takes the engine's steps: the module
// opened by path and its entry point firebird_udr_plugin called with the
// plugin; for each routine, builders filled with the declared parameters
// (the catalogue's types, text as VARCHAR(n) in character set NONE), the
// factory's setup to lay out its own messages, newItem with the routine's
// metadata; then execute on in-messages laid out by the routine's metadata
// (the layout of a Windows server: every value aligned to its own size), for
// each call of the inputs file whose entry point has a routine, a NULL for
// each argument the inputs mark. Writes the routines' messages, then one
// answer line per call: the result, NULL, or the error vector.
//   udr_engine MODULE INPUTS ANSWERS
#define FB_UDR_STATUS_TYPE ::Firebird::CheckStatusWrapper
#include <firebird/Interface.h>

#include "entry_points.h"
#include "harness.h"
#include "../udr/engine_stand_ins.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

using zbwin::Answers;
using zbwin::Arg;
using zbwin::EntryPoint;
using zbwin::entry_points;
using zbwin::fail;
using zbwin::Result;

// ---- Statuses -------------------------------------------------------------

// An error (or warning) vector with copies of its strings.
class Vector {
public:
    // Starts out as the "no error" vector, so get() returns a terminated array even before the
    // first set().
    Vector() { clear(); }
    void clear()
    {
        items_ = {isc_arg_gds, 0, isc_arg_end};
        strings_.clear();
    }
    // Copies up to length slots, stopping early at isc_arg_end, and takes its own copy of each
    // string so the caller's buffers may go away afterwards. v must not point into this object's
    // own storage, because both containers are emptied before v is read.
    void set(unsigned length, const intptr_t* v)
    {
        items_.clear();
        strings_.clear();
        for (unsigned i = 0; i < length && v[i] != isc_arg_end;) {
            const intptr_t kind = v[i];
            // A counted string takes three slots (kind, length, pointer) and its text need not end
            // in a zero byte. It is stored as an ordinary two-slot isc_arg_string:
            // {isc_arg_cstring, 5, "helloXYZ"} becomes {isc_arg_string, "hello"}. write_status can
            // therefore step through a stored vector in pairs.
            if (kind == isc_arg_cstring && i + 2 < length) {
                strings_.emplace_back(reinterpret_cast<const char*>(v[i + 2]), static_cast<std::size_t>(v[i + 1]));
                items_.push_back(isc_arg_string);
                items_.push_back(reinterpret_cast<intptr_t>(strings_.back().c_str()));
                i += 3;
                continue;
            }
            // A kind whose value lies beyond length is dropped, so the stored vector never ends in
            // half a pair.
            if (i + 1 >= length)
                break;
            items_.push_back(kind);
            if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state) {
                strings_.emplace_back(reinterpret_cast<const char*>(v[i + 1]));
                items_.push_back(reinterpret_cast<intptr_t>(strings_.back().c_str()));
            } else {
                items_.push_back(v[i + 1]);
            }
            i += 2;
        }
        items_.push_back(isc_arg_end);
        // Nothing but the terminator was copied, so fall back to the usual "no error" form;
        // empty() and readers then find a gds code of 0.
        if (items_.size() == 1)
            clear();
    }
    // Counts slots including the terminator, with a counted string taking three and every other
    // kind two: {gds, code, string, pointer, end} gives 5. The vector must be terminated, as there
    // is no other bound.
    static unsigned length_of(const intptr_t* v)
    {
        unsigned n = 0;
        while (v[n] != isc_arg_end)
            n += v[n] == isc_arg_cstring ? 3 : 2;
        return n + 1;
    }
    bool empty() const { return items_[0] == isc_arg_end || (items_[0] == isc_arg_gds && items_[1] == 0); }
    const intptr_t* get() const { return items_.data(); }

private:
    std::vector<intptr_t> items_;
    // A list, because items_ keeps raw c_str() pointers: adding to a list leaves earlier strings
    // where they are, while a growing vector would move them, and short strings keep their text
    // inside the object.
    std::list<std::string> strings_;
};

// Holds errors and warnings as two independent vectors. There is no reference count: one owner
// ends its life with dispose(), which deletes the object, so it must be created with new. Pointers
// from getErrors() and getWarnings() last only until that vector is next set or cleared.
class Status final : public IStatusImpl<Status, CheckStatusWrapper> {
public:
    void dispose() override { delete this; }
    void init() override
    {
        errors_.clear();
        warnings_.clear();
    }
    unsigned getState() const override
    {
        return (errors_.empty() ? 0u : unsigned{STATE_ERRORS}) | (warnings_.empty() ? 0u : unsigned{STATE_WARNINGS});
    }
    void setErrors2(unsigned length, const intptr_t* value) override { errors_.set(length, value); }
    void setWarnings2(unsigned length, const intptr_t* value) override { warnings_.set(length, value); }
    void setErrors(const intptr_t* value) override { errors_.set(Vector::length_of(value), value); }
    void setWarnings(const intptr_t* value) override { warnings_.set(Vector::length_of(value), value); }
    const intptr_t* getErrors() const override { return errors_.get(); }
    const intptr_t* getWarnings() const override { return warnings_.get(); }
    IStatus* clone() const override
    {
        auto* s = new Status;
        // Goes through setErrors and setWarnings rather than copying the Vector members, whose
        // copied items would still point at the strings of the original status.
        s->setErrors(getErrors());
        s->setWarnings(getWarnings());
        return s;
    }

private:
    Vector errors_;
    Vector warnings_;
};

// ---- Metadata -------------------------------------------------------------

struct Field {
    unsigned type = 0;
    int sub_type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    // Becomes true once a type is given; Builder::getMetadata refuses a message with a field where
    // it is still false.
    bool set = false;
    unsigned offset = 0;
    unsigned null_offset = 0;
};

// Builds a general isc_random error carrying the text. The array is local to this function, which
// works because Status copies both the slots and the string during setErrors.
void set_error(CheckStatusWrapper* status, const char* what)
{
    const intptr_t v[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<intptr_t>(what), isc_arg_end};
    status->setErrors(v);
}

class Builder;

// A message's fields and its layout: each value at the next offset aligned
// to its size (a VARCHAR to its length word), its NULL flag after it,
// aligned to 2, as the server lays messages out on Windows.
class Metadata final : public IMessageMetadataImpl<Metadata, CheckStatusWrapper> {
public:
    // Fixes the layout once, at construction. For a LONG, a VARCHAR(10) and a DOUBLE: the LONG is
    // at 0 with its flag at 4; the VARCHAR is at 6, takes 2 + 10 bytes and has its flag at 18; the
    // DOUBLE moves from 20 up to 24 with its flag at 32. The message length is 34, with no padding
    // added at the end.
    explicit Metadata(std::vector<Field> fields) : fields_(std::move(fields))
    {
        unsigned offset = 0;
        for (Field& f : fields_) {
            unsigned align = 1;
            // The lowest bit of an SQL type says "nullable" and is no part of the type itself, so
            // it is masked off before comparing.
            switch (f.type & ~1u) {
            case SQL_VARYING:
            case SQL_SHORT:
                align = 2;
                break;
            case SQL_LONG:
            case SQL_FLOAT:
                align = 4;
                break;
            case SQL_DOUBLE:
            case SQL_INT64:
                align = 8;
                break;
            // Types not listed above keep an alignment of 1 and follow directly after the previous
            // flag.
            default:
                break;
            }
            offset = (offset + align - 1) / align * align;
            f.offset = offset;
            // The declared length of a VARCHAR leaves out its two-byte length word, so that is
            // added here.
            offset += f.length + ((f.type & ~1u) == SQL_VARYING ? 2 : 0);
            // Matters after a value of odd size: a VARCHAR(5) takes 7 bytes, and its flag goes to
            // the next even offset.
            offset = (offset + 1) / 2 * 2;
            f.null_offset = offset;
            offset += 2;
        }
        length_ = offset;
    }

    void addRef() override { ++count_; }
    // The creator holds the first reference, since count_ starts at 1. A result of 1 only says
    // that the object is still alive; it is not the number of references left. The count is a
    // plain int, so references must not be changed from several threads at once.
    int release() override
    {
        if (--count_ != 0)
            return 1;
        delete this;
        return 0;
    }
    unsigned getCount(CheckStatusWrapper*) override { return static_cast<unsigned>(fields_.size()); }
    // Fields carry no names here, so the name getters answer an empty string for a valid index.
    // For an index out of range they return null and at() leaves an error in the status.
    const char* getField(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? "" : nullptr; }
    const char* getRelation(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? "" : nullptr; }
    const char* getOwner(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? "" : nullptr; }
    const char* getAlias(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? "" : nullptr; }
    unsigned getType(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? fields_[i].type : 0; }
    FB_BOOLEAN isNullable(CheckStatusWrapper* s, unsigned i) override
    {
        return at(s, i) && (fields_[i].type & 1u) != 0 ? FB_TRUE : FB_FALSE;
    }
    int getSubType(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? fields_[i].sub_type : 0; }
    unsigned getLength(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? fields_[i].length : 0; }
    int getScale(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? fields_[i].scale : 0; }
    unsigned getCharSet(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? fields_[i].charset : 0; }
    unsigned getOffset(CheckStatusWrapper* s, unsigned i) override { return at(s, i) ? fields_[i].offset : 0; }
    unsigned getNullOffset(CheckStatusWrapper* s, unsigned i) override
    {
        return at(s, i) ? fields_[i].null_offset : 0;
    }
    IMetadataBuilder* getBuilder(CheckStatusWrapper* status) override;
    unsigned getMessageLength(CheckStatusWrapper*) override { return length_; }

    const std::vector<Field>& fields() const { return fields_; }

private:
    // Bounds check shared by the field getters. It reports through the status and lets the getter
    // return a neutral value, so a caller must look at the status to tell a real 0 from a bad
    // index.
    bool at(CheckStatusWrapper* status, unsigned i)
    {
        if (i < fields_.size())
            return true;
        set_error(status, "field index out of range");
        return false;
    }
    std::vector<Field> fields_;
    unsigned length_ = 0;
    int count_ = 1;
};

// An editable list of fields addressed by index. The setters change a field in place, or record an
// error if the index is out of range; offsets do not exist until getMetadata builds a Metadata
// from the list. It is reference counted in the same way as Metadata.
class Builder final : public IMetadataBuilderImpl<Builder, CheckStatusWrapper> {
public:
    explicit Builder(std::vector<Field> fields) : fields_(std::move(fields)) {}

    void addRef() override { ++count_; }
    int release() override
    {
        if (--count_ != 0)
            return 1;
        delete this;
        return 0;
    }
    void setType(CheckStatusWrapper* s, unsigned i, unsigned type) override
    {
        if (Field* f = at(s, i)) {
            // Only setType marks the field as set; giving it a length, scale or character set
            // alone does not make it complete.
            f->type = type;
            f->set = true;
        }
    }
    void setSubType(CheckStatusWrapper* s, unsigned i, int sub_type) override
    {
        if (Field* f = at(s, i))
            f->sub_type = sub_type;
    }
    void setLength(CheckStatusWrapper* s, unsigned i, unsigned length) override
    {
        if (Field* f = at(s, i))
            f->length = length;
    }
    void setCharSet(CheckStatusWrapper* s, unsigned i, unsigned charset) override
    {
        if (Field* f = at(s, i))
            f->charset = charset;
    }
    void setScale(CheckStatusWrapper* s, unsigned i, int scale) override
    {
        if (Field* f = at(s, i))
            f->scale = scale;
    }
    // Can only shorten the list; a count equal to the present size changes nothing, and a larger
    // one is an error.
    void truncate(CheckStatusWrapper* s, unsigned count) override
    {
        if (count > fields_.size())
            set_error(s, "truncate beyond the field count");
        else
            fields_.resize(count);
    }
    void moveNameToIndex(CheckStatusWrapper* s, const char*, unsigned) override
    {
        set_error(s, "fields have no names here");
    }
    void remove(CheckStatusWrapper* s, unsigned i) override
    {
        // The fields after the removed one move down, so indexes a caller kept for them are off by
        // one afterwards.
        if (at(s, i) != nullptr)
            fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The new field has no type yet, so getMetadata fails until setType is called with the index
    // returned here.
    unsigned addField(CheckStatusWrapper*) override
    {
        fields_.emplace_back();
        return static_cast<unsigned>(fields_.size() - 1);
    }
    // Returns a snapshot: the fields are copied and laid out anew, so later changes to the builder
    // do not reach it, and it outlives the builder. The caller owns the one reference it starts
    // with.
    IMessageMetadata* getMetadata(CheckStatusWrapper* s) override
    {
        for (const Field& f : fields_) {
            if (!f.set) {
                set_error(s, "a field without a type");
                return nullptr;
            }
        }
        return new Metadata(fields_);
    }

private:
    Field* at(CheckStatusWrapper* status, unsigned i)
    {
        if (i < fields_.size())
            return &fields_[i];
        set_error(status, "field index out of range");
        return nullptr;
    }
    std::vector<Field> fields_;
    int count_ = 1;
};

// The builder gets copies of the fields, set marks included, so its getMetadata works at once.
// Offsets copied along are overwritten when the next Metadata is laid out.
IMetadataBuilder* Metadata::getBuilder(CheckStatusWrapper*) { return new Builder(fields_); }

// Only statuses and metadata builders are real here. The other object getters return null, and the
// two register calls hand back the object they were given.
class Master final : public IMasterImpl<Master, CheckStatusWrapper> {
public:
    // A new object on each call; the caller must dispose of it.
    IStatus* getStatus() override { return new Status; }
    IProvider* getDispatcher() override { return nullptr; }
    IPluginManager* getPluginManager() override { return nullptr; }
    ITimerControl* getTimerControl() override { return nullptr; }
    IDtc* getDtc() override { return nullptr; }
    IAttachment* registerAttachment(IProvider*, IAttachment* attachment) override { return attachment; }
    ITransaction* registerTransaction(IAttachment*, ITransaction* transaction) override { return transaction; }
    IMetadataBuilder* getMetadataBuilder(CheckStatusWrapper*, unsigned count) override
    {
        // All count fields start without a type, so each needs a setType before getMetadata
        // succeeds.
        return new Builder(std::vector<Field>(count));
    }
    int serverMode(int) override { return 1; }
    IUtil* getUtilInterface() override { return nullptr; }
    IConfigManager* getConfigManager() override { return nullptr; }
    FB_BOOLEAN getProcessExiting() override { return FB_FALSE; }
};

Master master;

// ---- The module's side of the engine --------------------------------------

// ---- Routines -------------------------------------------------------------

// The declared type of an argument or result: the catalogue's, text as
// VARCHAR(n) in character set NONE.
Field declared(Arg a, unsigned length)
{
    Field f;
    f.set = true;
    // Every declared field is nullable, through the low bit. Any kind other than Arg::integer and
    // Arg::real is declared as VARCHAR, including the by-value kinds.
    f.type = (a == Arg::integer ? SQL_LONG : a == Arg::real ? SQL_DOUBLE : SQL_VARYING) | 1u;
    f.length = a == Arg::integer ? 4 : a == Arg::real ? 8 : length;
    return f;
}

// The catalogue's result length of each text result.
unsigned result_length(const std::string& name)
{
    if (name == "ZB_num_to_str" || name == "ZB_format")
        return 18;
    if (name == "ZB_date_to_str")
        return 12;
    if (name == "ZB_formatfloat")
        return 60;
    if (name == "ZB_iifs" || name == "ZB_s_upper")
        return 250;
    // Applies to every name not matched above, so a text routine with another result length needs
    // its own line here.
    return 180;
}

// One slot per entry point, at the entry point's index. A null function means that the module
// registered no routine for it. The slot owns a reference to both layouts, released at the end of
// main, and its two buffers are reused from call to call.
struct Routine {
    const EntryPoint* entry = nullptr;
    IExternalFunction* function = nullptr;
    Metadata* in = nullptr;   // the routine's own messages
    Metadata* out = nullptr;
    std::vector<unsigned char> in_message;
    std::vector<unsigned char> out_message;
};

void write_status(Answers& out, const Status& st)
{
    out.word("error");
    // Steps by two because Vector::set has already turned three-slot counted strings into pairs.
    // Strings are written as text and other pairs as kind:value, so kind 1 with value 7 reads
    // "1:7".
    for (const intptr_t* v = st.getErrors(); *v != isc_arg_end; v += 2) {
        out.word(" ");
        if (v[0] == isc_arg_string || v[0] == isc_arg_interpreted || v[0] == isc_arg_sql_state) {
            const char* s = reinterpret_cast<const char*>(v[1]);
            out.text(s, std::strlen(s));
        } else {
            out.integer(v[0]).word(":").integer(v[1]);
        }
    }
}

// Written as type/length/charset@offset,flag offset. A nullable LONG at the start of a message
// gives "497/4/0@0,4".
void write_field(Answers& out, const Field& f)
{
    out.word(" ").integer(f.type).word("/").integer(f.length).word("/").integer(f.charset).word("@").integer(f.offset).word(",").integer(f.null_offset);
}

Metadata* metadata_of(IMetadataBuilder* b, const std::string& name)
{
    CheckStatusWrapper st(master.getStatus());
    IMessageMetadata* m = b->getMetadata(&st);
    if (m == nullptr || (st.getState() & IStatus::STATE_ERRORS) != 0)
        fail("no message metadata for " + name);
    // Disposes of the status inside the wrapper; the wrapper itself lives on the stack.
    st.dispose();
    // Valid only because the builders passed in are this program's own Builder, whose getMetadata
    // creates a Metadata. The reference passes to the caller.
    return static_cast<Metadata*>(m);
}

// The engine's steps up to a routine ready to execute.
Routine prepare(Answers& out, zbtest::Context& context, const EntryPoint& e, IUdrFunctionFactory* factory)
{
    const std::string name = e.name;
    std::vector<Field> in_fields;
    for (unsigned k = 0; k < e.arg_count; ++k)
        in_fields.push_back(declared(e.args[k], e.lengths[k]));
    // Both kinds of text result become a VARCHAR; an integer result becomes a LONG, and any other
    // kind a DOUBLE.
    const bool text = e.result == Result::free_text || e.result == Result::arg_text;
    std::vector<Field> out_fields = {declared(text ? Arg::text : e.result == Result::integer ? Arg::integer : Arg::real,
                                              text ? result_length(name) : 0)};
    Metadata* declared_in = new Metadata(in_fields);
    Metadata* declared_out = new Metadata(out_fields);
    // The builders start from the same fields as the declared metadata, but setup may change them.
    // The declared types stay readable in metadata while the routine's own messages take shape in
    // the builders.
    Builder* in_builder = new Builder(in_fields);
    Builder* out_builder = new Builder(out_fields);
    zbtest::RoutineMetadata metadata(name, "zbUdr!" + name, declared_in, declared_out);

    Status* raw = new Status;
    CheckStatusWrapper st(raw);
    factory->setup(&st, &context, &metadata, in_builder, out_builder);
    if (st.getState() & IStatus::STATE_ERRORS)
        fail(name + ": setup failed");
    Routine r;
    r.entry = &e;
    // Must come after setup, since the layout is taken from whatever the builders hold at this
    // moment.
    r.in = metadata_of(in_builder, name);
    r.out = metadata_of(out_builder, name);
    r.function = factory->newItem(&st, &context, &metadata);
    if (r.function == nullptr || (st.getState() & IStatus::STATE_ERRORS))
        fail(name + ": newItem failed");
    raw->dispose();
    // The layouts in r stay valid, because they hold copies of the builders' fields.
    in_builder->release();
    out_builder->release();
    declared_in->release();
    declared_out->release();
    // A null status is fine here, as Metadata::getMessageLength does not touch it.
    r.in_message.resize(r.in->getMessageLength(nullptr));
    r.out_message.resize(r.out->getMessageLength(nullptr));

    out.word(e.name).word(" in");
    for (const Field& f : r.in->fields())
        write_field(out, f);
    out.word(" out");
    write_field(out, r.out->fields()[0]);
    out.end();
    return r;
}

// Copies bytes rather than casting the pointer, so the buffer's alignment does not matter. T
// decides how many bytes are written, hence the explicit type at calls for flags and length words.
// Nothing checks the bounds: the offset must come from the metadata that sized the message.
template <class T>
void put(std::vector<unsigned char>& m, unsigned offset, T v)
{
    std::memcpy(m.data() + offset, &v, sizeof v);
}

template <class T>
T get(const std::vector<unsigned char>& m, unsigned offset)
{
    T v;
    std::memcpy(&v, m.data() + offset, sizeof v);
    return v;
}

// The values of one call, as the inputs give them.
struct Values {
    // Bit k marks argument k as NULL, so 5 marks the first and the third.
    std::uint8_t nulls = 0;
    std::int32_t integers[3] = {};
    double reals[3] = {};
    std::string texts[3];
};

// NOW and GETTICKCOUNT answer for the clock: each is checked against the
// readings around the call and answers "ok" or its value.
std::time_t before_call = 0;

bool is_clock(const char* name) { return std::strcmp(name, "ZB_now") == 0 || std::strcmp(name, "ZB_gettickcount") == 0; }

bool clock_answer(Answers& out, const std::string& name, const std::vector<unsigned char>& m, unsigned offset)
{
    if (!is_clock(name.c_str()))
        return false;
    const std::time_t after = std::time(nullptr);
    if (name == "ZB_now") {
        const double now = get<double>(m, offset);
        // Compared exactly, against the serials of the second before and the second after, so a
        // call during which the clock ticks over still passes.
        if (now == zbwin::local_serial(before_call) || now == zbwin::local_serial(after))
            out.word("now ok");
        else
            out.word("now ").real(now);
        return true;
    }
    if (name == "ZB_gettickcount") {
        const auto ticks = get<std::uint32_t>(m, offset);
        const auto low = [](std::time_t t) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(t)); };
        // Unsigned differences keep the test right when the 32-bit count wraps. With readings 100
        // and 102, ticks of 101 give 1 <= 2 and pass, while 99 gives 4294967295 and is written out
        // as a value.
        if (ticks - low(before_call) <= low(after) - low(before_call))
            out.word("ticks ok");
        else
            out.word("ticks ").integer(ticks);
        return true;
    }
    return false;
}

// The result of an execute: the error vector, NULL, or the value.
void write_result(Answers& out, const Status& st, const Routine& r)
{
    const Field& f = r.out->fields()[0];
    // Errors are looked at first, because a routine that failed may have left the out-message with
    // nothing but the fill bytes from execute.
    if (st.getState() & IStatus::STATE_ERRORS) {
        write_status(out, st);
        return;
    }
    // The fill pattern is not zero, so a flag the routine never wrote also reads as NULL.
    if (get<ISC_SHORT>(r.out_message, f.null_offset) != 0) {
        out.word("null");
        return;
    }
    if (clock_answer(out, r.entry->name, r.out_message, f.offset))
        return;
    switch (f.type & ~1u) {
    case SQL_LONG:
        out.integer(get<std::int32_t>(r.out_message, f.offset));
        break;
    case SQL_DOUBLE:
        out.real(get<double>(r.out_message, f.offset));
        break;
    case SQL_VARYING: {
        const auto n = get<ISC_USHORT>(r.out_message, f.offset);
        // Checked before the text is read, so a wrong length cannot lead past the field. A length
        // word left at the fill pattern reads as 0x5A5A, 23130, and is reported here too.
        if (n > f.length)
            out.word("a text longer than its field");
        else
            out.text(reinterpret_cast<const char*>(r.out_message.data() + f.offset + 2), n);
        break;
    }
    default:
        out.word("a result of type ").integer(f.type);
        break;
    }
}

void execute(Answers& out, Routine& r, const Values& v)
{
    const EntryPoint& e = *r.entry;
    // Bytes the routine must not read (past a VARCHAR's length, padding)
    // hold a pattern.
    for (std::size_t i = 0; i < r.in_message.size(); ++i)
        r.in_message[i] = static_cast<unsigned char>(0xA5 ^ i);
    const std::vector<Field>& fields = r.in->fields();
    for (unsigned k = 0; k < e.arg_count; ++k) {
        const Field& f = fields[k];
        // The flag alone makes an argument NULL; its value is still stored below as the inputs
        // gave it.
        put<ISC_SHORT>(r.in_message, f.null_offset, static_cast<ISC_SHORT>((v.nulls >> k) & 1));
        switch (f.type & ~1u) {
        case SQL_LONG:
            put(r.in_message, f.offset, v.integers[k]);
            break;
        case SQL_DOUBLE:
            put(r.in_message, f.offset, v.reals[k]);
            break;
        case SQL_VARYING: {
            const std::string& s = v.texts[k];
            // Measured against the routine's own field, whose length setup may have changed from
            // the declared one, since that is the room in_message has.
            if (s.size() > f.length)
                fail(std::string(e.name) + ": a text longer than the routine's message takes");
            put(r.in_message, f.offset, static_cast<ISC_USHORT>(s.size()));
            std::memcpy(r.in_message.data() + f.offset + 2, s.data(), s.size());
            break;
        }
        default:
            fail(std::string(e.name) + ": an argument of type " + std::to_string(f.type));
        }
    }
    // Wipes the result of the previous call, as the buffer is reused, so an old answer cannot pass
    // for a new one.
    std::fill(r.out_message.begin(), r.out_message.end(), static_cast<unsigned char>(0x5A));

    zbtest::Context context(&master, "stand-in.fdb");
    Status* raw = new Status;
    CheckStatusWrapper st(raw);
    // Read right before execute to keep the span that clock_answer accepts as short as possible.
    if (is_clock(e.name))
        before_call = std::time(nullptr);
    r.function->execute(&st, &context, r.in_message.data(), r.out_message.data());
    // Reads the status the wrapper writes through to, so it must come before raw is disposed of.
    write_result(out, *raw, r);
    raw->dispose();
    out.end();
}

// Takes the same bytes in the same order as read_call in udf_caller.cpp, so both programs can
// share one inputs file. A value is read even for an argument marked NULL, since the inputs carry
// it all the same.
Values read_values(zbwin::Inputs& in, const EntryPoint& e)
{
    Values v;
    v.nulls = in.byte();
    // Must hold the longest declared text and its terminating zero, so a text argument may be at
    // most 255 characters long.
    char text[256];
    for (unsigned k = 0; k < e.arg_count; ++k) {
        switch (e.args[k]) {
        case Arg::integer:
        case Arg::integer_value:
            v.integers[k] = in.integer();
            break;
        case Arg::real:
        case Arg::real_value:
            v.reals[k] = in.real();
            break;
        case Arg::text:
            in.text(text, e.lengths[k]);
            // Assigned as a C string, so the value ends at the first zero byte.
            v.texts[k] = text;
            break;
        // Takes nothing from the inputs.
        case Arg::pointer:
            break;
        }
    }
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: udr_engine MODULE INPUTS ANSWERS");
    // Declared before everything that uses the module's code, so it is destroyed last and the
    // routines can still be disposed of at the end.
    zbwin::Module module(argv[1]);
    using EntryPointFunction = FB_BOOLEAN* (*)(IStatus*, FB_BOOLEAN*, IUdrPlugin*);
    const auto entry = reinterpret_cast<EntryPointFunction>(module.get("firebird_udr_plugin"));

    static zbtest::Plugin plugin(&master);
    static FB_BOOLEAN unloaded = FB_FALSE;
    Status* raw = new Status;
    entry(raw, &unloaded, &plugin);
    if (raw->getState() & IStatus::STATE_ERRORS)
        fail("firebird_udr_plugin failed");
    raw->dispose();
    if (plugin.twice != 0)
        fail("a routine registered twice");
    if (plugin.others != 0)
        fail("the module registers procedures or triggers");

    Answers out(argv[3]);
    out.word("routines ").integer(static_cast<std::int64_t>(plugin.functions.size())).end();
    zbtest::Context context(&master, "stand-in.fdb");
    // Indexed like entry_points, so the index byte of an input finds its routine directly.
    std::vector<Routine> routines(zbwin::entry_point_count);
    for (const auto& [name, factory] : plugin.functions) {
        const std::size_t index = zbwin::entry_index(name.c_str());
        // entry_index answers the table's size for a name it does not know.
        if (index == zbwin::entry_point_count)
            fail("a routine without an entry point: " + name);
        routines[index] = prepare(out, context, entry_points[index], factory);
    }

    zbwin::Inputs in(argv[2]);
    std::size_t calls = 0;
    while (!in.done()) {
        const std::uint8_t index = in.byte();
        // Tested before the range check below, as the sweep mark is not an entry point's index. No
        // arguments follow it in the inputs.
        if (index == zbwin::sweep) {
            // Every day of the calendar through the routines of one serial.
            const char* rotation[] = {"ZB_day", "ZB_month", "ZB_year", "ZB_day_of_week", "ZB_date_to_str",
                                      nullptr, nullptr, "ZB_begin_of_period", "ZB_end_of_period"};
            for (std::int32_t day = zbwin::first_day; day <= zbwin::last_day; ++day) {
                // The position in rotation is the sweep kind, matching the order in
                // udf_caller.cpp; days that fall on a null name are skipped and write no line.
                const char* name = rotation[zbwin::sweep_kind(day)];
                if (name == nullptr)
                    continue;
                // No argument is NULL, as nulls starts at 0. The text in the second slot is simply
                // ignored by routines with one argument, because execute looks only at the first
                // arg_count values.
                Values v;
                v.reals[0] = zbwin::sweep_serial(day);
                v.texts[1] = zbwin::sweep_letter(day);
                Routine& r = routines[zbwin::entry_index(name)];
                execute(out, r, v);
                ++calls;
            }
            continue;
        }
        if (index >= zbwin::entry_point_count)
            fail("inputs: no entry point " + std::to_string(index));
        // Read before checking that a routine exists: skipping the call must still use up its
        // arguments, or the next index byte would be taken from the middle of them.
        const Values v = read_values(in, entry_points[index]);
        Routine& r = routines[index];
        if (r.function == nullptr)
            continue;  // no routine for this entry point
        execute(out, r, v);
        ++calls;
    }
    // Slots without a routine hold null pointers and are passed over. The others are given up
    // here, while the module is still loaded, because dispose runs the module's code.
    for (Routine& r : routines) {
        if (r.function == nullptr)
            continue;
        r.function->dispose();
        r.in->release();
        r.out->release();
    }
    std::printf("%zu routines registered, %zu calls through them in %s\n", plugin.functions.size(), calls, argv[1]);
    return 0;
}
