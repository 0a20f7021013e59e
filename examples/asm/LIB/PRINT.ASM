; 数値を十進で表示する

	.model	small
	.code
	public	print_number
print_number	proc	near
	mov	bx,10
	xor	cx,cx
divide:	xor	dx,dx
	div	bx		; 一桁ずつ取り出す
	push	dx
	inc	cx
	or	ax,ax
	jnz	divide
show:	pop	dx
	add	dl,'0'
	mov	ah,2
	int	21h
	loop	show
	ret
print_number	endp
	end
