#!/usr/bin/python3
"""A stand-in model server for the real-agent tests.

It speaks one API shape (Anthropic Messages, OpenAI Responses, Gemini generative-language or
OpenAI-compatible chat), always streams, and plays one scripted turn: while the conversation holds
no tool result it asks for the first scripted tool call whose tool the agent offers; once a tool
result comes back it ends the turn with a short text. Requests that offer none of the scripted tools
(titles, summaries, routing) get a short text answer.

Usage: standin.py --api NAME --calls FILE --log FILE
  FILE (calls) holds a JSON list of {"name": tool, "input": {...}}, tried in order.
  Every request is appended to the log as one JSON line {"path", "body"}.
The chosen port is printed as the first line on standard output.
"""
import argparse
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FINAL_TEXT = "Finished."


def sse(event, data):
    head = ("event: %s\n" % event) if event else ""
    return (head + "data: " + json.dumps(data) + "\n\n").encode()


class Script:
    def __init__(self, calls, log):
        self.calls = calls
        self.log = log
        self.lock = threading.Lock()
        self.counter = 0

    def next_id(self, prefix):
        with self.lock:
            self.counter += 1
            return "%s_%d" % (prefix, self.counter)

    def record(self, path, body):
        with self.lock:
            with open(self.log, "a", encoding="utf-8") as f:
                f.write(json.dumps({"path": path, "body": body}) + "\n")

    def pick(self, offered):
        for call in self.calls:
            if call["name"] in offered:
                return call
        return None


# --- Anthropic Messages ----------------------------------------------------------------------

def anthropic(handler, script, body):
    if handler.path.split("?")[0].endswith("/count_tokens"):
        return handler.json({"input_tokens": 10})
    offered = {t.get("name") for t in body.get("tools") or [] if isinstance(t, dict)}
    answered = any(
        isinstance(part, dict) and part.get("type") == "tool_result"
        for msg in body.get("messages") or []
        if isinstance(msg.get("content"), list)
        for part in msg["content"])
    call = None if answered else script.pick(offered)
    model = body.get("model", "stand-in")
    msg_id = script.next_id("msg")
    usage = {"input_tokens": 10, "output_tokens": 5, "cache_creation_input_tokens": 0,
             "cache_read_input_tokens": 0}
    if call:
        block = {"type": "tool_use", "id": script.next_id("toolu"), "name": call["name"], "input": {}}
        content, stop = [block], "tool_use"
    else:
        block = {"type": "text", "text": ""}
        content, stop = [{"type": "text", "text": FINAL_TEXT}], "end_turn"
    if not body.get("stream"):
        if call:
            content = [dict(block, input=call["input"])]
        return handler.json({"id": msg_id, "type": "message", "role": "assistant", "model": model,
                             "content": content, "stop_reason": stop, "stop_sequence": None,
                             "usage": usage})
    out = [sse("message_start", {"type": "message_start", "message": {
        "id": msg_id, "type": "message", "role": "assistant", "model": model, "content": [],
        "stop_reason": None, "stop_sequence": None, "usage": usage}}),
        sse("content_block_start", {"type": "content_block_start", "index": 0, "content_block": block})]
    if call:
        out.append(sse("content_block_delta", {"type": "content_block_delta", "index": 0, "delta": {
            "type": "input_json_delta", "partial_json": json.dumps(call["input"])}}))
    else:
        out.append(sse("content_block_delta", {"type": "content_block_delta", "index": 0,
                                               "delta": {"type": "text_delta", "text": FINAL_TEXT}}))
    out += [sse("content_block_stop", {"type": "content_block_stop", "index": 0}),
            sse("message_delta", {"type": "message_delta",
                                  "delta": {"stop_reason": stop, "stop_sequence": None},
                                  "usage": {"output_tokens": 5}}),
            sse("message_stop", {"type": "message_stop"})]
    handler.stream(out)


# --- OpenAI Responses ------------------------------------------------------------------------

def responses(handler, script, body):
    offered = set()
    for t in body.get("tools") or []:
        if isinstance(t, dict):
            offered.add(t.get("name") or t.get("type"))
    answered = any(isinstance(item, dict) and item.get("type") in (
        "function_call_output", "custom_tool_call_output", "local_shell_call_output")
        for item in body.get("input") or [])
    call = None if answered else script.pick(offered)
    resp_id = script.next_id("resp")
    if call:
        item = {"type": "function_call", "id": script.next_id("fc"), "call_id": script.next_id("call"),
                "name": call["name"], "arguments": json.dumps(call["input"]), "status": "completed"}
    else:
        item = {"type": "message", "id": script.next_id("msg"), "role": "assistant", "status": "completed",
                "content": [{"type": "output_text", "text": FINAL_TEXT, "annotations": []}]}
    usage = {"input_tokens": 10, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 5,
             "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 15}
    base = {"id": resp_id, "object": "response", "created_at": int(time.time()), "model": body.get("model"),
            "status": "in_progress", "output": []}
    out = [sse("response.created", {"type": "response.created", "response": base}),
           sse("response.output_item.added", {"type": "response.output_item.added", "output_index": 0,
                                              "item": dict(item, status="in_progress")})]
    if not call:
        out.append(sse("response.output_text.delta", {"type": "response.output_text.delta",
                                                      "item_id": item["id"], "output_index": 0,
                                                      "content_index": 0, "delta": FINAL_TEXT}))
    out += [sse("response.output_item.done", {"type": "response.output_item.done", "output_index": 0,
                                              "item": item}),
            sse("response.completed", {"type": "response.completed",
                                       "response": dict(base, status="completed", output=[item],
                                                        usage=usage)})]
    handler.stream(out)


# --- Gemini generative-language ------------------------------------------------------------

def gemini(handler, script, body):
    path = handler.path.split("?")[0]
    if path.endswith(":countTokens"):
        return handler.json({"totalTokens": 10})
    offered = set()
    for tool in body.get("tools") or []:
        for decl in tool.get("functionDeclarations") or []:
            offered.add(decl.get("name"))
    answered = any("functionResponse" in part
                   for content in body.get("contents") or []
                   for part in content.get("parts") or [] if isinstance(part, dict))
    call = None if answered else script.pick(offered)
    if call:
        parts = [{"functionCall": {"name": call["name"], "args": call["input"]}}]
    else:
        parts = [{"text": FINAL_TEXT}]
    chunk = {"candidates": [{"content": {"role": "model", "parts": parts}, "finishReason": "STOP",
                             "index": 0}],
             "usageMetadata": {"promptTokenCount": 10, "candidatesTokenCount": 5, "totalTokenCount": 15},
             "modelVersion": "stand-in"}
    if path.endswith(":streamGenerateContent"):
        return handler.stream([sse(None, chunk)])
    handler.json(chunk)


# --- OpenAI-compatible chat ----------------------------------------------------------------

def chat(handler, script, body):
    offered = {t.get("function", {}).get("name") for t in body.get("tools") or [] if isinstance(t, dict)}
    answered = any(isinstance(m, dict) and m.get("role") == "tool" for m in body.get("messages") or [])
    call = None if answered else script.pick(offered)
    cid = script.next_id("chatcmpl")
    model = body.get("model", "stand-in")

    def chunk(delta, finish=None, usage=None):
        c = {"id": cid, "object": "chat.completion.chunk", "created": int(time.time()), "model": model,
             "choices": [{"index": 0, "delta": delta, "finish_reason": finish}]}
        if usage:
            c["usage"] = usage
        return ("data: " + json.dumps(c) + "\n\n").encode()

    usage = {"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15}
    if call:
        first = {"role": "assistant", "content": None, "tool_calls": [{
            "index": 0, "id": script.next_id("call"), "type": "function",
            "function": {"name": call["name"], "arguments": json.dumps(call["input"])}}]}
        finish = "tool_calls"
    else:
        first = {"role": "assistant", "content": FINAL_TEXT}
        finish = "stop"
    if not body.get("stream"):
        message = {"role": "assistant", "content": first.get("content")}
        if call:
            message["tool_calls"] = [dict(first["tool_calls"][0])]
            del message["tool_calls"][0]["index"]
        return handler.json({"id": cid, "object": "chat.completion", "created": int(time.time()),
                             "model": model, "choices": [{"index": 0, "message": message,
                                                          "finish_reason": finish}], "usage": usage})
    handler.stream([chunk(first), chunk({}, finish, usage), b"data: [DONE]\n\n"])


APIS = {"anthropic": anthropic, "responses": responses, "gemini": gemini, "chat": chat}


def make_handler(api, script):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def json(self, obj, status=200):
            data = json.dumps(obj).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def stream(self, chunks):
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Connection", "close")
            self.end_headers()
            for c in chunks:
                self.wfile.write(c)
                self.wfile.flush()
            self.close_connection = True

        def do_GET(self):
            script.record(self.path, None)
            path = self.path.split("?")[0]
            if path.endswith("/models"):
                return self.json({"object": "list", "data": [], "models": []})
            self.json({"error": {"message": "not here", "type": "not_found"}}, 404)

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            raw = self.rfile.read(length) if length else b""
            try:
                body = json.loads(raw or b"{}")
            except ValueError:
                body = {}
            if not isinstance(body, dict):
                body = {}
            script.record(self.path, body)
            APIS[api](self, script, body)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--api", required=True, choices=sorted(APIS))
    parser.add_argument("--calls", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    with open(args.calls, encoding="utf-8") as f:
        calls = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.api, Script(calls, args.log)))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    # Ends with its parent: standard input closes when the test goes away.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
