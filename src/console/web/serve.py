#!/usr/bin/env python3
"""Serves bst's page, the folder this file is in, over HTTP.

    python3 serve.py              for this computer alone (127.0.0.1)
    python3 serve.py --network    for a phone on the same network as well
    python3 serve.py --port 8080  on another port than 8000 (0: any free one)

On Windows, py in place of python3.  It serves the files of this folder and
nothing else, and sends the page's text files gzipped to a browser that
takes them, as a static web host does: about a third of the bytes, so the
page starts three times sooner on a slow link.  It needs nothing but
Python 3.7 or later.
"""

import argparse
import gzip
import http.server
import os
import socket
import sys
import urllib.parse

FOLDER = os.path.dirname(os.path.realpath(__file__))
TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.txt': 'text/plain; charset=utf-8',
    '.py': 'text/plain; charset=utf-8',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
}
TEXT = {'.html', '.js', '.css', '.txt', '.py', '.svg'}


def file_for(url):
    """The file of FOLDER that url's path names, or None: never one outside
    it, whatever the path says (.., %2e%2e, a backslash, a drive, a link)."""
    path = urllib.parse.unquote(urllib.parse.urlsplit(url).path)
    if path.endswith('/'):
        path += 'index.html'
    try:
        file = os.path.realpath(os.path.join(FOLDER, path.lstrip('/\\')))
        inside = os.path.commonpath([file, FOLDER]) == FOLDER
    except ValueError:  # a NUL, or another drive
        return None
    return file if inside and os.path.isfile(file) else None


def takes_gzip(accepted):
    return any(part.split(';')[0].strip().lower() == 'gzip' for part in accepted.split(','))


# Each text file gzipped once for as long as it stays the same.
gzipped = {}


def gzipped_body(file, body):
    stat = os.stat(file)
    key = (file, stat.st_mtime_ns, stat.st_size)
    if key not in gzipped:
        gzipped[key] = gzip.compress(body, 9)
    return gzipped[key]


class PageHandler(http.server.BaseHTTPRequestHandler):
    # Connections kept open: a phone on a slow link saves a round trip for
    # each file after the first.
    protocol_version = 'HTTP/1.1'
    server_version = 'bst-serve'

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def answer(self, send_body):
        file = file_for(self.path)
        if file is None:
            self.send_error(404)
            return
        with open(file, 'rb') as opened:
            body = opened.read()
        extension = os.path.splitext(file)[1].lower()
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(extension, 'application/octet-stream'))
        if extension in TEXT:
            self.send_header('Vary', 'Accept-Encoding')
            if takes_gzip(self.headers.get('Accept-Encoding', '')):
                body = gzipped_body(file, body)
                self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if send_body:
            try:
                self.wfile.write(body)
            except ConnectionError:
                pass  # the browser went away


def network_address():
    """This computer's address on its network: the one it sends from.  A
    UDP socket's connect only chooses the route; it sends nothing."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        try:
            probe.connect(('192.0.2.1', 9))  # an address for documentation, never reached
            address = probe.getsockname()[0]
        except OSError:
            return None
    return None if address.startswith('127.') or address == '0.0.0.0' else address


def greeting(port, network, address):
    """What the server says once it listens, in English and in Chinese:
    where to open the page, and, serving the network, who else can."""
    english = [f"bst's page, on this computer: http://127.0.0.1:{port}/"]
    chinese = [f'bst 网页，在本机上打开：http://127.0.0.1:{port}/']
    if network:
        if address is None:
            english += [
                f'On a phone on the same network: http://ADDRESS:{port}/, ADDRESS being',
                "this computer's address there: `hostname -I` shows it on Linux,",
                '`ipconfig getifaddr en0` on a Mac, and `ipconfig` on Windows, its',
                '"IPv4 Address".',
            ]
            chinese += [
                f'在同一网络中的手机上打开：http://地址:{port}/，“地址”为这台电脑在',
                '该网络中的地址：Linux 上 hostname -I、Mac 上 ipconfig getifaddr en0',
                '可以看到它，Windows 上则是 ipconfig 所示的“IPv4 地址”。',
            ]
        else:
            english += [
                f'On a phone on the same network: http://{address}:{port}/ (or another',
                "of this computer's addresses there: `hostname -I` shows them on Linux,",
                '`ipconfig getifaddr en0` on a Mac, and `ipconfig` on Windows, its',
                '"IPv4 Address").',
            ]
            chinese += [
                f'在同一网络中的手机上打开：http://{address}:{port}/',
                '（或这台电脑在该网络中的另一个地址：Linux 上 hostname -I、Mac 上',
                'ipconfig getifaddr en0 可以看到它，Windows 上则是 ipconfig 所示的',
                '“IPv4 地址”）。',
            ]
        english += [
            'Anyone on this network can open the page, and see nothing but the',
            f"files of this folder. The computer's firewall must let port {port} in.",
        ]
        chinese += [
            '同一网络中的任何人都能打开这个网页，但只能看到这个文件夹中的文件。',
            f'电脑的防火墙须允许连接 {port} 端口。',
        ]
    english.append('Ctrl-C stops the server.')
    chinese.append('按 Ctrl-C 停止服务器。')
    return '\n'.join(english + [''] + chinese)


def main():
    # A console that cannot show Chinese gets escapes, not a failure.
    sys.stdout.reconfigure(errors='backslashreplace')
    parser = argparse.ArgumentParser(description="Serves bst's page, the folder serve.py is in, over HTTP.")
    parser.add_argument(
        '--network',
        action='store_true',
        help='serve the network too, for a phone on the same Wi-Fi:'
        ' anyone on the network can then open the page',
    )
    parser.add_argument('--port', type=int, default=8000, help='the port (default 8000; 0: any free one)')
    options = parser.parse_args()
    host = '0.0.0.0' if options.network else '127.0.0.1'
    try:
        server = http.server.ThreadingHTTPServer((host, options.port), PageHandler)
    except OSError as error:
        sys.exit(f'serve.py: cannot serve on port {options.port} ({error.strerror}):'
                 ' give another with --port')
    port = server.server_address[1]
    print(greeting(port, options.network, network_address() if options.network else None), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == '__main__':
    main()
