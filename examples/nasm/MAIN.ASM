; 漢字の識別子を使う DOS のプログラム (NASM の書式、.COM 形式)
; 1 から 回数 までの和を求めて表示する
	[map all]
	org	100h
	jmp	開始		; 定義ファイルの手続きを飛び越す

%include "DEFS.INC"

開始:
	mov	dx,見出し
	call	文字列表示
	call	和を求める
	mov	[合計値],ax
	call	十進表示
	mov	dx,結び
	call	文字列表示
	mov	al,終了コード
	ＤＯＳ呼出し 4Ch

; 1 から 回数 までを足して AX に返す
和を求める:
	xor	ax,ax
	mov	cx,回数
.足す:	add	ax,cx
	loop	.足す
	ret

見出し	db	'1 から 10 までの和は $'
結び	db	` です。\r\n完了`,復帰,改行,'$'
合計値	dw	0
