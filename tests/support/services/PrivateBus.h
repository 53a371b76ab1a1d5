// A D-Bus session bus of the test's own, so no desktop's bus is touched. It must be made before
// anything in the process opens the session bus: Qt connects once and keeps that bus.
#pragma once

#include <string>
#include <sys/types.h>

class PrivateBus {
public:
    // Starts dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it; ends the test run when it
    // cannot start.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return address_; }

    // The bus this process made, or null: services that would otherwise land on a desktop's bus
    // start only on this one.
    static const PrivateBus* Current();

private:
    std::string address_;
    pid_t daemon_ = -1;
};
