// libzbFloor.so: do-nothing external routines, one for each shape of the
// routines of libzbUdr.so that the engine benchmark measures, the floor of
// each. A floor routine lays its messages out as the frame lays out the
// routine of the same shape for the same declaration (the same fields, the
// same encoding, a text result as long as declared: the frame's own factory
// sets it up, after the same check of the declaration), and does no work: a
// text result is the first text argument as it arrived, an integer result
// 0, a double result 0.0. So the engine converts, checks and copies the
// same messages as for the routine, and a routine's cost beyond its floor
// is what the frame and the library add.
//
// EXTERNAL NAME 'zbFloor!text_int' and so on, declared as the routine whose
// floor it is.
#include "../src/udr/frame.h"

namespace {

using std::int32_t;
using zbudr::FieldType;
using zbudr::Scratch;
using zbudr::Status;
using zbudr::Text;
using zbudr::TextArg;

// The shapes, by the functions of routines.cpp whose floor they are. Their
// bodies are never called: only their types lay out the messages.
int32_t length(TextArg<180>&) { return 0; }
int32_t instr(TextArg<180>&, TextArg<180>&) { return 0; }
Text<180> trim(TextArg<180>& s) { return s.get(); }
Text<180> substr(TextArg<180>& s, int32_t, int32_t) { return s.get(); }
Text<250> s_upper(TextArg<250>& s) { return s.get(); }
Text<250> iifs(int32_t, TextArg<250>& s, TextArg<250>&) { return s.get(); }
Text<60> formatfloat(TextArg<60>& mask, double, Scratch&) { return mask.get(); }
double str_to_num(TextArg<18>&) { return 0.0; }

template <auto F>
class Floor : public ::Firebird::Udr::Function<Floor<F>, Status> {
public:
    using S = zbudr::Shape<F>;
    using Result = typename S::Result;

    Floor(Status* status, ::Firebird::IExternalContext* context,
          ::Firebird::IRoutineMetadata* metadata, const char* entry)
    {
        auto fields = S::arguments;
        FieldType result = S::result_field[0];
        zbudr::lay_out(status, metadata, zbudr::declared_encoding(status, metadata), fields,
                       result);
        ready_ = zbudr::message_offsets(status, context->getMaster(), entry, fields,
                                        offsets_.data(), null_offsets_.data()) &&
                 zbudr::message_offsets(status, context->getMaster(), entry,
                                        std::span<const FieldType>(&result, 1), &result_offset_,
                                        &result_null_offset_);
        result_bytes_ = result.length;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].type == SQL_VARYING) {
                text_ = i;
                has_text_ = true;
                break;
            }
        }
    }

    void execute(Status* status, ::Firebird::IExternalContext*, void* in_message,
                 void* out_message)
    {
        if (!ready_ || in_message == nullptr || out_message == nullptr) {
            zbudr::set_internal_error(status, "floor", "called without its message");
            return;
        }
        const auto* in = static_cast<const unsigned char*>(in_message);
        auto* out = static_cast<unsigned char*>(out_message);
        if constexpr (std::is_same_v<Result, int32_t> || std::is_same_v<Result, double>) {
            const Result zero{};
            std::memcpy(out + result_offset_, &zero, sizeof zero);
        } else {
            // The first text argument as it arrived, as long as the result
            // field holds.
            ISC_USHORT length = 0;
            if (has_text_) std::memcpy(&length, in + offsets_[text_], sizeof length);
            if (length > result_bytes_) length = static_cast<ISC_USHORT>(result_bytes_);
            std::memcpy(out + result_offset_, &length, sizeof length);
            if (length > 0)
                std::memcpy(out + result_offset_ + sizeof length,
                            in + offsets_[text_] + sizeof length, length);
        }
        const ISC_SHORT not_null = FB_FALSE;
        std::memcpy(out + result_null_offset_, &not_null, sizeof not_null);
    }

private:
    bool ready_ = false;
    bool has_text_ = false;
    std::size_t text_ = 0;
    std::array<unsigned, S::arity> offsets_{};
    std::array<unsigned, S::arity> null_offsets_{};
    unsigned result_offset_ = 0;
    unsigned result_null_offset_ = 0;
    unsigned result_bytes_ = 0;
};

template <auto F>
int floor_routine(const char* entry)
{
    static zbudr::Factory<F, Floor> factory(entry);
    return 0;
}

[[maybe_unused]] const int floors[] = {
    floor_routine<length>("text_int"),
    floor_routine<instr>("text_text_int"),
    floor_routine<trim>("text180_text"),
    floor_routine<substr>("text180_int_int_text"),
    floor_routine<s_upper>("text250_text"),
    floor_routine<iifs>("int_text250_text250_text"),
    floor_routine<formatfloat>("text60_double_text"),
    floor_routine<str_to_num>("text18_double"),
};

}  // namespace

FB_UDR_IMPLEMENT_ENTRY_POINT
