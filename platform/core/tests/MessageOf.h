#pragma once
// Which failure an action raised: the message of its exception of type E.

#include <functional>
#include <string>

template <class E>
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(nothing raised)";
}
