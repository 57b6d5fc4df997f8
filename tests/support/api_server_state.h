#pragma once
// The state of the loopback API server (support/api_server.h) behind its interface: its threads,
// routes, hostile mode and the records of the real API. Only the server's own sources include it.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/api_server.h"

namespace razad_test {

struct ApiServer::State {
    std::string address_;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};

    // Handlers run with this lock held; they may call the server's own functions.
    mutable std::recursive_mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> open_fds_;
    std::vector<Route> routes_;
    // The hostile mode's answer to every request; empty when peaceful.
    std::function<Reply(const Seen&)> hostile_;
    std::vector<Seen> seen_;
    std::vector<User> users_;
    std::map<std::string, std::string> sessions_;  // token → user id
    std::map<std::string, int> failed_logins_;     // user name → count
    std::set<std::string> totp_setups_;            // users with a second factor being set up
    std::map<std::string, nlohmann::json> projects_;
    nlohmann::json groups_ = nlohmann::json::array();
    std::shared_ptr<AdminData> admin_;
    std::map<std::string, std::shared_ptr<const std::string>> plans_;  // "project/floor" → bytes
    std::optional<nlohmann::json> status_;
    bool health_ = true;
    std::map<std::string, std::shared_ptr<const std::string>> maps_;  // project → bytes
    std::map<std::string, std::uint64_t> seqs_;                       // project → sequence number
    std::map<std::string, std::vector<nlohmann::json>> changes_;      // project → change log
    std::function<Fault(const Seen&)> faults_;
    LiveServer* live_ = nullptr;
    std::optional<std::uint32_t> shuffle_;
    std::uint64_t shuffles_ = 0;
    // The change tag, with its own lock so that long polls wait without the state lock.
    mutable std::mutex tag_mutex_;
    std::condition_variable tag_changed_;
    std::uint64_t tag_ = 1;
    std::chrono::milliseconds poll_limit_{std::chrono::seconds(25)};
    nlohmann::json login_extra_ = nlohmann::json::object();
    // The stored documents (company-wide, or per project id): path pattern → key → body.
    std::map<std::string, std::shared_ptr<std::map<std::string, nlohmann::json>>> documents_;
    int next_id_ = 1;
};

}  // namespace razad_test
