// SPDX-License-Identifier: Apache-2.0
// The cost per key of varnel-keyhash's reader and hasher over many key files,
// one form at a time, against the library's getKeyHash on the PEM public key
// files of the same keys, in the same run:
//
//   Tool/<form>            varnel::hashKeyFile on the next file of the form:
//                          open, read, find the key, hash it, make its block.
//   Library/getKeyHash     KeyHashHelper::getKeyHash on the next file of
//                          public-pem.
//
// The files come from benchmarks/make_tool_inputs.py: a folder per form under
// the folder given with --inputs (or VARNEL_TOOL_INPUTS). benchmarks/run_tool.py
// (the bench preset's target varnel_tool_bench_report) makes them, runs this
// program and prints the table.

#include "hashing/KeyHasher.h"

#include <KeyHashHelper.h>

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Form {
    std::string name;
    std::vector<QString> files;
    std::vector<varnel::FileName> names; // the same files as the tool names them
};

std::vector<Form> formsIn(const QString &root)
{
    std::vector<Form> forms;
    const QDir dir(root);
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir formDir(dir.filePath(sub));
        Form form{sub.toStdString(), {}, {}};
        for (const QString &file : formDir.entryList(QDir::Files, QDir::Name)) {
            form.files.push_back(formDir.filePath(file));
            form.names.push_back(form.files.back().toLocal8Bit().toStdString());
        }
        if (!form.files.empty())
            forms.push_back(std::move(form));
    }
    return forms;
}

void toolOverFiles(benchmark::State &state, const Form *form)
{
    std::size_t next = 0;
    for (auto _ : state) {
        const varnel::InputOutcome outcome = varnel::hashKeyFile(form->names[next], false);
        if (!outcome.failure.empty() || outcome.keys.empty() || !outcome.keys.front().failure.empty()) {
            state.SkipWithError("a key was not hashed");
            break;
        }
        benchmark::DoNotOptimize(outcome.keys.front().hash);
        next = (next + 1) % form->files.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void libraryOverFiles(benchmark::State &state, const Form *form)
{
    std::size_t next = 0;
    for (auto _ : state) {
        const QString text = KeyHashHelper::getKeyHash(form->files[next]);
        if (text.size() != 32 || text == QString(32, QLatin1Char('0'))) {
            state.SkipWithError("a key was not hashed");
            break;
        }
        next = (next + 1) % form->files.size();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    QString root = QString::fromLocal8Bit(std::getenv("VARNEL_TOOL_INPUTS"));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--inputs=", 0) == 0)
            root = QString::fromLocal8Bit(arg.substr(9).c_str());
        else
            rest.push_back(argv[i]);
    }
    static const std::vector<Form> forms = formsIn(root);
    if (forms.empty()) {
        std::fprintf(stderr, "no key files: give --inputs=DIR, made by benchmarks/make_tool_inputs.py\n");
        return 2;
    }
    for (const Form &form : forms) {
        benchmark::RegisterBenchmark(("Tool/" + form.name).c_str(), toolOverFiles, &form);
        if (form.name == "public-pem")
            benchmark::RegisterBenchmark("Library/getKeyHash", libraryOverFiles, &form);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
