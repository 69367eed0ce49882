// The software card's user client as a program sees it: the registry, the
// handles, the shape of every call, the clock and fault injection.
#include <gtest/gtest.h>

#include <vector>

#include "cardsim/cardsim_hooks.h"
#include "cardsim/user_client.h"

namespace {

// Drives the simulated card through its C calls as a client program would: find a service by class
// name, open a connection, call methods by selector and close it again. The cardsim hooks work
// from the other side, adding boards, setting registers, injecting failures and reading the log.
// That simulator state is shared by the whole process, so it is reset before and after each test,
// and a test has to add its boards before it connects.
class UserClientTest : public ::testing::Test {
 protected:
  void SetUp() override { cardsim::Reset(); }
  void TearDown() override { cardsim::Reset(); }

  // Opens the n-th board of a class; 0 when there is none.
  static cardsim_handle_t Connect(const char* className, int n = 0) {
    cardsim_handle_t port = 0, iterator = 0, connection = 0;
    if (cardsim_get_master_port(&port) != CARDSIM_SUCCESS) return 0;
    // The result is not checked: when the class is not found the iterator stays 0, and the tests
    // notice the failure by the 0 they get back.
    cardsim_find_services(port, className, &iterator);
    cardsim_handle_t service = 0;
    for (int i = 0; i <= n; ++i) {
      // Each service passed over is released before the next one replaces it. For n = 1 the first
      // is released and the second kept.
      if (service) cardsim_release_object(service);
      service = cardsim_next_service(iterator);
    }
    if (service) cardsim_open_service(service, 0, &connection);
    // The connection outlives the service, iterator and port it came from, so only the connection
    // is left for the caller to close.
    cardsim_release_object(service);
    cardsim_release_object(iterator);
    cardsim_release_port(port);
    return connection;
  }

  static cardsim_return_t Call(cardsim_handle_t c, uint32_t selector, std::vector<uint64_t> in,
                               uint64_t* out = nullptr, uint32_t outCount = 0) {
    // The count goes in by the address of this function's own copy, so a changed count does not
    // reach the caller. Without an output array the count pointer is null too.
    return cardsim_call_method(c, selector, in.data(), static_cast<uint32_t>(in.size()), nullptr, 0,
                               out, out ? &outCount : nullptr, nullptr, nullptr);
  }
};

TEST_F(UserClientTest, TheRegistryListsTheEightClassesAndOnlyThose) {
  for (uint32_t i = 0; i < CARDSIM_CLASS_COUNT; ++i) {
    cardsim::BoardSpec spec;
    spec.className = cardsim_class_name(i);
    EXPECT_GE(cardsim::AddBoard(spec), 0) << spec.className;
  }
  EXPECT_EQ(cardsim_class_name(CARDSIM_CLASS_COUNT), nullptr);
  cardsim::BoardSpec bad;
  bad.className = "com_qor_iokit_other";
  EXPECT_EQ(cardsim::AddBoard(bad), -1);
  bad = {};
  // A board description with 256 registers is refused like an unknown class, with -1 in place of a
  // board number.
  bad.registerCount = 256;
  EXPECT_EQ(cardsim::AddBoard(bad), -1);

  cardsim_handle_t port = 0, iterator = 0;
  ASSERT_EQ(cardsim_get_master_port(&port), CARDSIM_SUCCESS);
  EXPECT_EQ(cardsim_find_services(port, "com_qor_iokit_other", &iterator), CARDSIM_ERROR_NOT_FOUND);
  ASSERT_EQ(cardsim_find_services(port, "com_qor_iokit_marlo", &iterator), CARDSIM_SUCCESS);
  cardsim_handle_t service = cardsim_next_service(iterator);
  EXPECT_NE(service, 0u);
  // One board of each class was added, so the second step already ends the list.
  EXPECT_EQ(cardsim_next_service(iterator), 0u);
  // The port, the iterator and the service are the three handles open here.
  EXPECT_EQ(cardsim::OpenHandleCount(), 3);
  EXPECT_EQ(cardsim_release_object(service), CARDSIM_SUCCESS);
  EXPECT_EQ(cardsim_release_object(service), CARDSIM_ERROR_BAD_HANDLE);
  EXPECT_EQ(cardsim_release_object(port), CARDSIM_ERROR_BAD_HANDLE);  // a port is not an object
  cardsim_release_object(iterator);
  cardsim_release_port(port);
  EXPECT_EQ(cardsim::OpenHandleCount(), 0);
}

TEST_F(UserClientTest, CallsOfTheWrongShapeAreRefusedAndLogged) {
  cardsim::AddBoard({});
  const cardsim_handle_t c = Connect("com_qor_iokit_tavi3");
  ASSERT_NE(c, 0u);
  uint64_t out[2] = {};
  EXPECT_EQ(Call(c, CARDSIM_METHOD_READ_REGISTER, {50, 0xFFFFFFFF}, out, 1), CARDSIM_SUCCESS);
  EXPECT_EQ(out[0], 0x10196500u);
  // A read takes exactly two inputs and one output. This call lacks an input and the next one the
  // output; the one after uses the first selector past the last method.
  EXPECT_EQ(Call(c, CARDSIM_METHOD_READ_REGISTER, {50}, out, 1), CARDSIM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(Call(c, CARDSIM_METHOD_READ_REGISTER, {50, 0xFF}), CARDSIM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(Call(c, CARDSIM_METHOD_COUNT, {}), CARDSIM_ERROR_UNSUPPORTED);
  uint8_t small[100];
  size_t smallSize = sizeof(small);
  uint64_t type = 0;
  // The 100-byte buffer is not the size this method wants. The refusal also sets the size to 0, so
  // a caller cannot take the buffer for filled.
  EXPECT_EQ(cardsim_call_method(c, CARDSIM_METHOD_GET_BITFILE_INFO, &type, 1, nullptr, 0, nullptr,
                                nullptr, small, &smallSize),
            CARDSIM_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(smallSize, 0u);

  const auto log = cardsim::CallLog();
  ASSERT_GE(log.size(), 5u);
  // Refused calls are logged too, so the five calls above are the last five entries: size - 5 is
  // the good read and back() the refused bitfile request. Counting from the end keeps the test
  // independent of anything logged earlier.
  const auto& first = log[log.size() - 5];
  EXPECT_EQ(first.target, uint32_t{CARDSIM_METHOD_READ_REGISTER});
  EXPECT_EQ(first.scalarsIn, (std::vector<uint64_t>{50, 0xFFFFFFFF}));
  EXPECT_EQ(first.scalarsOut, (std::vector<uint64_t>{0x10196500}));
  EXPECT_EQ(log.back().result, uint32_t{CARDSIM_ERROR_BAD_ARGUMENT});

  EXPECT_EQ(cardsim_close_connection(c), CARDSIM_SUCCESS);
  EXPECT_EQ(Call(c, CARDSIM_METHOD_READ_REGISTER, {50, 0xFFFFFFFF}, out, 1),
            CARDSIM_ERROR_BAD_HANDLE);
  EXPECT_EQ(cardsim_close_connection(c), CARDSIM_ERROR_BAD_HANDLE);
}

TEST_F(UserClientTest, InjectedFailuresCountSkipsAndRepeats) {
  const int board = cardsim::AddBoard({});
  const cardsim_handle_t c = Connect("com_qor_iokit_tavi3");
  // The last two arguments are the number of failures and the number of calls let through first,
  // so 2 and 1 give one success, two failures and then success again.
  cardsim::InjectFailure(board, CARDSIM_METHOD_LOCK_FORMAT, 0xE0000C77, 2, 1);
  std::vector<cardsim_return_t> results;
  for (int i = 0; i < 4; ++i) results.push_back(Call(c, CARDSIM_METHOD_LOCK_FORMAT, {}));
  EXPECT_EQ(results, (std::vector<cardsim_return_t>{0, 0xE0000C77, 0xE0000C77, 0}));

  // Board -1 stands for every board, and a count of -1 keeps the failure going until
  // ClearFailures.
  cardsim::InjectFailure(-1, CARDSIM_METHOD_SUSPEND_AUDIO, 0xE0000C78, -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(c, CARDSIM_METHOD_SUSPEND_AUDIO, {}), 0xE0000C78u);
  cardsim::ClearFailures();
  EXPECT_EQ(Call(c, CARDSIM_METHOD_SUSPEND_AUDIO, {}), CARDSIM_SUCCESS);
  // Another board is not touched by a failure aimed at the first.
  cardsim::InjectFailure(board + 1, CARDSIM_METHOD_LOCK_FORMAT, 0xE0000C77);
  EXPECT_EQ(Call(c, CARDSIM_METHOD_LOCK_FORMAT, {}), CARDSIM_SUCCESS);
  cardsim_close_connection(c);
}

TEST_F(UserClientTest, TheRealtimeClockRunsUntilItIsStopped) {
  const int board = cardsim::AddBoard({});
  const cardsim_handle_t c = Connect("com_qor_iokit_tavi3");
  cardsim::SetRegister(board, 0, 1);  // 60 frames per second
  cardsim::SetClockMode(cardsim::ClockMode::kRealtime);
  uint64_t came = 0;
  // Generous: a loaded machine still brings a vertical within ten seconds.
  EXPECT_EQ(Call(c, CARDSIM_METHOD_WAIT_INTERRUPT, {0, 10000}, &came, 1), CARDSIM_SUCCESS);
  EXPECT_EQ(came, 1u);
  cardsim::SetClockMode(cardsim::ClockMode::kManual);
  // Read after the switch to the manual clock, since the count could still grow while the realtime
  // clock runs.
  const uint64_t frames = cardsim::FramesStepped(board);
  EXPECT_GE(frames, 1u);
  // A wait that runs out is not an error: the call succeeds and the output, 1 after the last wait,
  // goes back to 0.
  EXPECT_EQ(Call(c, CARDSIM_METHOD_WAIT_INTERRUPT, {0, 20}, &came, 1), CARDSIM_SUCCESS);
  EXPECT_EQ(came, 0u);
  EXPECT_EQ(cardsim::FramesStepped(board), frames);
  cardsim_close_connection(c);
}

}  // namespace
