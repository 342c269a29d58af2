// A stand-in service on a test bus: one connection that owns a well-known
// name, serves the objects it is given and answers on a thread of its own.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class BusService {
  public:
    BusService() = default;
    ~BusService() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_bus) sd_bus_flush_close_unref(m_bus);
    }
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    // Connects to the bus at address and takes name; false when it cannot.
    bool connect(const std::string& address, const char* name) {
        return sd_bus_new(&m_bus) >= 0 && sd_bus_set_address(m_bus, address.c_str()) >= 0 &&
               sd_bus_set_bus_client(m_bus, 1) >= 0 && sd_bus_start(m_bus) >= 0 &&
               sd_bus_request_name(m_bus, name, 0) >= 0;
    }
    bool serve(const char* path, const char* interface, const sd_bus_vtable* vtable, void* data) {
        return sd_bus_add_object_vtable(m_bus, nullptr, path, interface, vtable, data) >= 0;
    }
    // Answers calls until the object is destroyed.
    void run() {
        m_thread = std::thread([this] {
            while (!m_stop) {
                if (sd_bus_process(m_bus, nullptr) > 0) continue;
                sd_bus_wait(m_bus, 20000);
            }
        });
    }

  private:
    sd_bus* m_bus = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace testsupport
