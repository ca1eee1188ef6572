// What a test that drives libzbUdr.so as the engine does hands the module
// besides its messages: the plugin that collects the module's factories,
// the external context of a call, and the declared routine's metadata. The
// test supplies the master interface (libfbclient's, or one of its own).
#ifndef ZBUDF_TESTS_UDR_ENGINE_STAND_INS_H
#define ZBUDF_TESTS_UDR_ENGINE_STAND_INS_H

#include <firebird/Interface.h>

#include <map>
#include <string>
#include <utility>

namespace zbtest {

// Collects the module's function factories by name; a name registered a
// second time, a procedure and a trigger are only counted, for the test to
// judge.
class Plugin final : public Firebird::IUdrPluginImpl<Plugin, Firebird::CheckStatusWrapper> {
public:
    explicit Plugin(Firebird::IMaster* master) : master_(master) {}

    std::map<std::string, Firebird::IUdrFunctionFactory*> functions;
    int twice = 0;
    int others = 0;

    Firebird::IMaster* getMaster() override { return master_; }
    void registerFunction(Firebird::CheckStatusWrapper*, const char* name,
                          Firebird::IUdrFunctionFactory* factory) override
    {
        if (!functions.emplace(name, factory).second) ++twice;
    }
    void registerProcedure(Firebird::CheckStatusWrapper*, const char*,
                           Firebird::IUdrProcedureFactory*) override
    {
        ++others;
    }
    void registerTrigger(Firebird::CheckStatusWrapper*, const char*,
                         Firebird::IUdrTriggerFactory*) override
    {
        ++others;
    }

private:
    Firebird::IMaster* master_;
};

// A call's context: no attachment, no transaction, SYSDBA in a database of
// the given name.
class Context final : public Firebird::IExternalContextImpl<Context, Firebird::CheckStatusWrapper> {
public:
    Context(Firebird::IMaster* master, const char* database) : master_(master), database_(database) {}

    Firebird::IMaster* getMaster() override { return master_; }
    Firebird::IExternalEngine* getEngine(Firebird::CheckStatusWrapper*) override { return nullptr; }
    Firebird::IAttachment* getAttachment(Firebird::CheckStatusWrapper*) override { return nullptr; }
    Firebird::ITransaction* getTransaction(Firebird::CheckStatusWrapper*) override { return nullptr; }
    const char* getUserName() override { return "SYSDBA"; }
    const char* getDatabaseName() override { return database_; }
    const char* getClientCharSet() override { return "NONE"; }
    int obtainInfoCode() override { return 0; }
    void* getInfo(int) override { return nullptr; }
    void* setInfo(int, void*) override { return nullptr; }

private:
    Firebird::IMaster* master_;
    const char* database_;
};

// The declared routine: its name, its EXTERNAL NAME, and its parameters' and
// result's metadata, handed out with a reference of the caller's own, as the
// engine does (either may be null).
class RoutineMetadata final
    : public Firebird::IRoutineMetadataImpl<RoutineMetadata, Firebird::CheckStatusWrapper> {
public:
    RoutineMetadata(std::string name, std::string entry_point, Firebird::IMessageMetadata* in,
                    Firebird::IMessageMetadata* out)
        : name_(std::move(name)), entry_(std::move(entry_point)), in_(in), out_(out)
    {
    }

    using Status = Firebird::CheckStatusWrapper;
    const char* getPackage(Status*) const override { return nullptr; }
    const char* getName(Status*) const override { return name_.c_str(); }
    const char* getEntryPoint(Status*) const override { return entry_.c_str(); }
    const char* getBody(Status*) const override { return nullptr; }
    Firebird::IMessageMetadata* getInputMetadata(Status*) const override { return held(in_); }
    Firebird::IMessageMetadata* getOutputMetadata(Status*) const override { return held(out_); }
    Firebird::IMessageMetadata* getTriggerMetadata(Status*) const override { return nullptr; }
    const char* getTriggerTable(Status*) const override { return nullptr; }
    unsigned getTriggerType(Status*) const override { return 0; }

private:
    static Firebird::IMessageMetadata* held(Firebird::IMessageMetadata* m)
    {
        if (m != nullptr) m->addRef();
        return m;
    }
    std::string name_;
    std::string entry_;
    Firebird::IMessageMetadata* in_;
    Firebird::IMessageMetadata* out_;
};

}  // namespace zbtest

#endif  // ZBUDF_TESTS_UDR_ENGINE_STAND_INS_H
