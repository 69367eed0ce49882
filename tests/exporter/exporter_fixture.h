// The exporter module loaded into the stand-in host, as the editing host
// loads it: one host, one session, helpers to read what the exporter built,
// and a folder of the test's own for what it writes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/export_host.h"
#include "host/exporter_session.h"
#include "host/four_cc.h"
#include "host/loaded_module.h"
#include "host/param_store.h"
#include "tool_test.h"

class ExporterTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    std::string error;
    ASSERT_TRUE(module_.Load(QOR_EXPORTER_MODULE, &error)) << error;
    entry_ = reinterpret_cast<ExportEntryFunc>(module_.Symbol(kExportEntryName));
    ASSERT_NE(entry_, nullptr);
  }

  // A host with a sequence, and a session on it.
  void StartHost(const host::SequenceSpec& sequence = {}) {
    session_.reset();
    host_ = std::make_unique<host::ExportHost>(sequence);
    session_ = std::make_unique<host::ExporterSession>(*host_, entry_);
  }

  // An instance of a file type with its parameters built, as the host
  // makes one before it shows the settings.
  void StartInstance(const char* type, const host::SequenceSpec& sequence = {}) {
    StartHost(sequence);
    uint32_t code = 0;
    ASSERT_TRUE(host::ParseTypeCode(type, &code)) << type;
    ASSERT_EQ(session_->BeginInstance(code), 0);
    ASSERT_EQ(session_->GenerateDefaultParams(), 0);
    ASSERT_EQ(session_->PostProcessParams(), 0);
  }

  const host::StoredParam& Param(const char* id) {
    const host::StoredParam* p = host_->Params().Param(session_->PluginID(), id);
    EXPECT_NE(p, nullptr) << id;
    static host::StoredParam none;
    return p ? *p : none;
  }

  void Set(const char* id, int32_t value) {
    exOneParamValueRec v{};
    v.intValue = value;
    std::string why;
    int32_t result = -1;
    ASSERT_TRUE(session_->ChangeParam(id, v, &why, &result)) << id << ": " << why;
    ASSERT_EQ(result, 0) << id;
  }

  void TearDown() override {
    if (session_ && session_->InInstance()) session_->EndInstance();
    session_.reset();
    host_.reset();
    ToolTest::TearDown();
  }

  host::LoadedModule module_;
  ExportEntryFunc entry_ = nullptr;
  std::unique_ptr<host::ExportHost> host_;
  std::unique_ptr<host::ExporterSession> session_;
};
