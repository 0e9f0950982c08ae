/*
 * Checks arguments against the declared flags and options and stores the accepted ones by name.
 * Declarations must come before parse(), which clears earlier results and stops at the first
 * problem; the lookups then read the stored values. The overloads all end in the one that takes a
 * vector and a Problem.
 */
#include "platform/app/CommandLine.h"

#include <charconv>

void CommandLine::flag(const std::string& name, const std::string& help) {
    // An empty value name is what marks a flag for parse() and help().
    declarations_.push_back({name, "", help});
}

void CommandLine::option(const std::string& name, const std::string& valueName, const std::string& help) {
    declarations_.push_back({name, valueName, help});
}

bool CommandLine::parse(int argc, const char* const* argv, Problem& problem) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; i++) args.emplace_back(argv[i]);
    return parse(args, problem);
}

bool CommandLine::parse(const std::vector<std::string>& args, Problem& problem) {
    values_.clear();
    problem = Problem{};
    auto fail = [&problem](Problem::Kind kind, std::string argument, std::string valueName = "") {
        problem = Problem{kind, std::move(argument), std::move(valueName)};
        return false;
    };
    for (size_t i = 0; i < args.size(); i++) {
        std::string arg = args[i];
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) != 0) return fail(Problem::Kind::UnexpectedArgument, arg);
        arg = arg.substr(2);
        // Only the first '=' splits, so "--set=a=b" gives the name "set" and the value "a=b".
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        const Declaration* declared = nullptr;
        for (const Declaration& s : declarations_)
            if (s.name == arg) declared = &s;
        if (!declared) return fail(Problem::Kind::UnknownOption, arg);
        if (declared->valueName.empty()) {
            // Even "--name=" with nothing after it is refused for a flag, while an option accepts
            // it as an empty value.
            if (hasInline) return fail(Problem::Kind::TakesNoValue, arg);
            values_[arg] = "";
        } else if (hasInline) {
            values_[arg] = inlineValue;
        } else {
            if (i + 1 >= args.size()) return fail(Problem::Kind::NeedsValue, arg, declared->valueName);
            // The next argument is taken as it stands, even if it begins with "--", and the index
            // moves past it. When an option is repeated, the last value wins.
            values_[arg] = args[++i];
        }
    }
    return true;
}

bool CommandLine::parse(int argc, const char* const* argv, std::string& error) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) args.emplace_back(argv[i]);
    return parse(args, error);
}

bool CommandLine::parse(const std::vector<std::string>& args, std::string& error) {
    Problem p;
    if (parse(args, p)) return true;
    switch (p.kind) {
    case Problem::Kind::UnexpectedArgument:
        error = "unexpected argument: " + p.argument;
        break;
    case Problem::Kind::UnknownOption:
        error = "unknown option: --" + p.argument;
        break;
    case Problem::Kind::TakesNoValue:
        error = "--" + p.argument + " takes no value";
        break;
    // NeedsValue ends here; Kind::None cannot, since a failed parse sets a kind.
    default:
        error = "--" + p.argument + " needs " + p.valueName;
        break;
    }
    return false;
}

bool CommandLine::has(const std::string& name) const {
    return values_.count(name) > 0;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    return value(name).value_or(fallback);
}

std::optional<int> CommandLine::intValue(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    int out = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // The whole text must be consumed: "12" and "-5" pass, while "12px", "+5", an empty value and
    // a number too big for int give nullopt.
    if (ec != std::errc() || p != v->data() + v->size()) return std::nullopt;
    return out;
}

std::string CommandLine::help(const std::string& usage) const {
    std::string out = usage + "\n\n";
    for (const Declaration& s : declarations_) {
        std::string left = "  --" + s.name + (s.valueName.empty() ? "" : " " + s.valueName);
        // Lines up the help texts at column 30. A longer left part is not cut but followed by two
        // spaces.
        if (left.size() < 30)
            left.resize(30, ' ');
        else
            left += "  ";
        out += left + s.help + "\n";
    }
    return out;
}
