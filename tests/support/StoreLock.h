#pragma once
// Another program holding the progress file, for the store's lock tests: a child process that takes
// a lock on the file and keeps it until released (or the holder goes out of scope).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/store/Store.h"

namespace tobbin::testing {

class StoreLock {
public:
    enum class Kind {
        Write,      // a store in the middle of a transaction: others may read, not write
        WholeFile,  // a program that locked the whole file: nobody may open it
    };

    StoreLock(const std::filesystem::path& file, Kind kind) {
        int ends[2];
        if (pipe(ends) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        child = fork();
        if (child == 0) {
            close(ends[0]);
            hold(file, kind, ends[1]);
            _exit(1);
        }
        close(ends[1]);
        char ready = 0;
        const ssize_t got = read(ends[0], &ready, 1);
        close(ends[0]);
        if (got != 1) {
            ADD_FAILURE() << "the lock holder ended before it held the lock";
            release();
        }
    }
    ~StoreLock() { release(); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // The holder dies, and the system drops its locks with it.
    void release() {
        if (child <= 0) return;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        child = -1;
    }

private:
    [[noreturn]] static void hold(const std::filesystem::path& file, Kind kind, int readyEnd) {
        if (kind == Kind::Write) {
            Store store(file);
            Store::Group transaction(store);
            store.setInt("held by another program", 1);
            signalAndWait(readyEnd);
        }
        const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0644);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) _exit(3);
        signalAndWait(readyEnd);
    }

    [[noreturn]] static void signalAndWait(int readyEnd) {
        const char ready = 'r';
        if (write(readyEnd, &ready, 1) != 1) _exit(2);
        for (;;)
            pause();
    }

    pid_t child = -1;
};

}  // namespace tobbin::testing
