#!/usr/bin/env python3
"""A local mock of the vemra platform for the tests.

Serves HTTPS on 443 and 8443 and plain HTTP on 80 (all on 127.0.0.1, inside
the test sandbox), for every test host name. Behaviour is set by the tests
through a control API under /__mock/ on any host:

  POST /__mock/reset                      forget routes, requests and reports
  POST /__mock/route   {"path": "/api/sso/ticket", "method": "POST",
                        "host": "app.vemra.test" (optional),
                        "status": 200, "body": "...", "json": {...},
                        "content_type": "...", "headers": {...},
                        "delay_ms": 0, "stall": false, "stall_body": false,
                        "drop": false,
                        "times": N (optional: use the route N times, then drop it)}
                                          answer requests of that path
  GET  /__mock/requests                   the requests seen (except /__mock/)
  POST /__mock/report  {...}              a page reports what it sees
  GET  /__mock/reports                    the reports, in order

A request with no route gets 404. "stall" never answers; "stall_body" sends
the headers and half of the body, then stops; "drop" closes the connection
without an answer, as a server that is gone. Routes are matched on the path
without its query; a host-specific route wins over a general one.
"""
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
STATE = {"routes": [], "requests": [], "reports": []}


def reset():
    with LOCK:
        STATE["routes"].clear()
        STATE["requests"].clear()
        STATE["reports"].clear()


def find_route(method, host, path):
    with LOCK:
        best = None
        for route in STATE["routes"]:
            if route.get("path") != path:
                continue
            if route.get("method", "").upper() not in ("", method):
                continue
            if route.get("host") and route["host"] != host:
                continue
            if best is None or (route.get("host") and not best.get("host")):
                best = route
        if best is not None and "times" in best:
            best["times"] -= 1
            if best["times"] <= 0:
                STATE["routes"].remove(best)
        return best


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # quiet
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _send(self, status, body=b"", content_type="application/json", headers=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _control(self, path, body):
        if path == "/__mock/reset":
            reset()
            return self._send(200, b"{}")
        if path == "/__mock/route":
            route = json.loads(body or b"{}")
            with LOCK:
                STATE["routes"].append(route)
            return self._send(200, b"{}")
        if path == "/__mock/requests":
            with LOCK:
                data = json.dumps(STATE["requests"]).encode()
            return self._send(200, data)
        if path == "/__mock/report":
            try:
                report = json.loads(body or b"null")
            except ValueError:
                report = {"raw": body.decode("utf-8", "replace")}
            with LOCK:
                STATE["reports"].append(report)
            return self._send(200, b"{}", headers={"Access-Control-Allow-Origin": "*"})
        if path == "/__mock/reports":
            with LOCK:
                data = json.dumps(STATE["reports"]).encode()
            return self._send(200, data)
        return self._send(404, b"{}")

    def _handle(self):
        body = self._body()
        path, _, query = self.path.partition("?")
        host = (self.headers.get("Host") or "").split(":")[0]
        if path.startswith("/__mock/"):
            if self.command == "OPTIONS":
                return self._send(204, headers={"Access-Control-Allow-Origin": "*",
                                                "Access-Control-Allow-Headers": "*",
                                                "Access-Control-Allow-Methods": "*"})
            return self._control(path, body)
        with LOCK:
            STATE["requests"].append({
                "method": self.command, "host": host, "port": self.server.server_port,
                "path": path, "query": query,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
                "time": time.time(),
            })
        route = find_route(self.command, host, path)
        if route is None:
            return self._send(404, b'{"error":"no route"}')
        if route.get("delay_ms"):
            time.sleep(route["delay_ms"] / 1000.0)
        if route.get("stall"):
            time.sleep(3600)
            return
        if route.get("drop"):
            self.close_connection = True
            try:
                self.connection.shutdown(2)
            except OSError:
                pass
            return
        if "json" in route:
            payload = json.dumps(route["json"]).encode()
            ctype = route.get("content_type", "application/json")
        else:
            payload = route.get("body", "").encode()
            ctype = route.get("content_type", "text/html; charset=utf-8")
        if route.get("stall_body"):
            self.send_response(route.get("status", 200))
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload[: len(payload) // 2])
            self.wfile.flush()
            time.sleep(3600)
            return
        self._send(route.get("status", 200), payload, ctype, route.get("headers"))

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = _handle


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class TLSServer(Server):
    """Does the TLS handshake on the connection's own thread, so one slow
    client cannot hold up the others."""
    context = None

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


def serve(port, context=None):
    if context is None:
        server = Server(("127.0.0.1", port), Handler)
    else:
        server = TLSServer(("127.0.0.1", port), Handler)
        server.context = context
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    certdir = sys.argv[1]
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(certdir, "server.pem"), os.path.join(certdir, "server.key"))
    for port in (443, 8443):
        serve(port, ctx)
    serve(80)
    print("mock platform ready", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
