// The C entry points of the user client: thin forwards to the driver.
#include "cardsim/user_client.h"

#include <algorithm>

#include "cardsim/driver.h"

using cardsim::Driver;

extern "C" {

// Answered without going through Driver::Get(), unlike the other entry points.
const char* cardsim_class_name(uint32_t index) { return cardsim::ClassName(index); }

cardsim_return_t cardsim_get_master_port(cardsim_handle_t* port) {
  return Driver::Get().MasterPort(port);
}

cardsim_return_t cardsim_release_port(cardsim_handle_t port) {
  return Driver::Get().ReleasePort(port);
}

cardsim_return_t cardsim_find_services(cardsim_handle_t port, const char* class_name,
                                       cardsim_handle_t* iterator) {
  return Driver::Get().FindServices(port, class_name, iterator);
}

// Returns the handle itself and no status, so 0 is the only sign that there is no further service.
cardsim_handle_t cardsim_next_service(cardsim_handle_t iterator) {
  return Driver::Get().NextService(iterator);
}

cardsim_return_t cardsim_release_object(cardsim_handle_t object) {
  return Driver::Get().ReleaseObject(object);
}

// The type argument is accepted but ignored; the service handle alone decides what is opened.
cardsim_return_t cardsim_open_service(cardsim_handle_t service, uint32_t /*type*/,
                                      cardsim_handle_t* connection) {
  return Driver::Get().OpenService(service, connection);
}

cardsim_return_t cardsim_close_connection(cardsim_handle_t connection) {
  return Driver::Get().CloseConnection(connection);
}

cardsim_return_t cardsim_call_method(cardsim_handle_t connection, uint32_t selector,
                                     const uint64_t* scalars_in, uint32_t scalar_in_count,
                                     const void* struct_in, size_t struct_in_size,
                                     uint64_t* scalars_out, uint32_t* scalar_out_count,
                                     void* struct_out, size_t* struct_out_size) {
  cardsim::MethodCall call;
  call.selector = selector;
  call.in = scalars_in;
  call.inCount = scalar_in_count;
  call.structIn = static_cast<const uint8_t*>(struct_in);
  call.structInSize = struct_in_size;
  call.structOut = static_cast<uint8_t*>(struct_out);
  // struct_out_size carries the capacity in and the size out, so the capacity is read before the
  // driver gets the same pointer. A null pointer counts as no room at all.
  const size_t structCapacity = struct_out_size ? *struct_out_size : 0;
  cardsim_return_t r =
      Driver::Get().CallMethod(connection, call, scalar_out_count, structCapacity, struct_out_size);
  // Scalars collect in call.out and are copied on success only, so a failed call leaves the
  // caller's array as it was. The length copied is call.outCount, so success has to mean that the
  // values fit the caller's capacity.
  if (r == CARDSIM_SUCCESS && scalars_out) {
    std::copy(call.out, call.out + call.outCount, scalars_out);
  }
  return r;
}

cardsim_return_t cardsim_map_memory(cardsim_handle_t connection, uint32_t memory_type,
                                    void** address, uint64_t* size) {
  return Driver::Get().MapMemory(connection, memory_type, address, size);
}

// Takes no connection: the driver has just the address to tell which board and window, if any, the
// access belongs to. The write below works the same way.
uint32_t cardsim_mapped_read32(const volatile uint32_t* address) {
  return Driver::Get().MappedRead(address);
}

void cardsim_mapped_write32(volatile uint32_t* address, uint32_t value) {
  Driver::Get().MappedWrite(address, value);
}

}  // extern "C"
