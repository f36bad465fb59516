// A private print server for the end-to-end printing tests: its own cupsd on
// a socket in a temporary folder, with PDF queues that write through the
// CUPS-PDF backend. Nothing of the machine's own print system is used or
// changed; the daemon is stopped by its pid when the server goes away.
//
// Clients (libcups, the lp tools, Qt's print support) find the server through
// CUPS_SERVER; exportToEnvironment() sets it, and must run before anything in
// the process first talks to a print server: libcups keeps the first server it
// finds.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "test_support.h"

namespace testing_support {

class CupsServer {
public:
    CupsServer(); // picks the folder and the socket; starts nothing
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Why a private server cannot run on this machine (no cupsd, no CUPS-PDF,
    // not root), or empty when it can.
    static std::string unavailableReason();

    void exportToEnvironment() const;
    const std::string& socketPath() const { return socket_; }

    // Starts the daemon and waits until it answers. Empty on success, else
    // what went wrong (the daemon's own log where it has one).
    std::string start();
    bool running() const { return pid_ > 0; }
    void stop();

    // Adds an enabled CUPS-PDF queue. Empty on success, else the error.
    // Every private server's CUPS-PDF writes to the same folder, under names
    // made of the title and a job number that each server counts from 1, so
    // servers of processes running side by side take turns: the first queue
    // takes a lock that the server holds until it goes away.
    std::string addPdfQueue(const std::string& queue);

    // The folder CUPS-PDF writes this user's documents to: the Out setting
    // of its configuration with ${HOME} and ${USER} of the submitting user.
    static std::string pdfOutputFolder();

    // Waits, polling until the deadline, for the queue to finish its jobs and
    // for a PDF to appear in the output folder that was not there before.
    // Answers its path (removed again when the server goes away), or empty
    // with `error` saying why.
    std::string waitForNewPdf(const std::string& queue, std::chrono::milliseconds deadline,
                              std::string* error = nullptr);

private:
    // Each PDF of the output folder with its modification time and size.
    std::map<std::string, std::string> pdfsInOutputFolder() const;
    std::string logTail() const;
    std::string lockOutputFolder();

    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
    std::string outFolder_;
    bool outFolderExisted_ = false;
    int lock_ = -1;
    std::map<std::string, std::string> seenPdfs_; // output files as they were, not ours
    std::vector<std::string> madePdfs_;           // output files our jobs made
};

} // namespace testing_support
