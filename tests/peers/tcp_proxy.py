"""A TCP proxy on loopback in front of one server, for tests that count and cut connections.

    python3 tcp_proxy.py TARGET_PORT

Prints the port it listens on as its first line, then forwards every connection it accepts to
127.0.0.1:TARGET_PORT. Commands, one a line on standard input, each answered with one line:
  count  the number of connections accepted so far
  cut    ends every forwarded connection; from then on each new one is accepted, counted and
         closed half a second later without a word, as a server that goes away mid-handshake
         (so that calls made together surely meet the same attempt)
It stops when standard input closes, or after ten minutes.
"""
import os
import socket
import sys
import threading
import time

lock = threading.Lock()
accepted = 0
cut = False
links = []


def pump(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def hang_up(client):
    time.sleep(0.5)
    client.close()


def serve(listener, target_port):
    global accepted
    while True:
        client, _ = listener.accept()
        with lock:
            accepted += 1
            refused = cut
        if refused:
            threading.Thread(target=hang_up, args=(client,), daemon=True).start()
            continue
        upstream = socket.create_connection(("127.0.0.1", target_port))
        with lock:
            links.extend([client, upstream])
        threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
        threading.Thread(target=pump, args=(upstream, client), daemon=True).start()


def main():
    global cut
    target_port = int(sys.argv[1])
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    threading.Thread(target=serve, args=(listener, target_port), daemon=True).start()
    limit = threading.Timer(600, lambda: os._exit(0))
    limit.daemon = True
    limit.start()
    for line in sys.stdin:
        command = line.strip()
        if command == "count":
            with lock:
                print(accepted, flush=True)
        elif command == "cut":
            with lock:
                cut = True
                for s in links:
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                links.clear()
            print("cut", flush=True)


if __name__ == "__main__":
    main()
